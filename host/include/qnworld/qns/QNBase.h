#pragma once

// Base of every object that a reader can own (QNSLinebyline::addObj).
// Derived classes override className and isKindOf; the reader deletes its
// objects through the virtual destructor.
class QNBase {
public:
    QNBase() = default;
    QNBase(const QNBase&) = delete;
    QNBase& operator=(const QNBase&) = delete;
    virtual ~QNBase();

    // Exact class name text; the pointer stays valid for the program's life.
    virtual const char* className() const;
    // True when `name` equals this class's name or a base class's name.
    virtual bool isKindOf(const char* name) const;

protected:
    static const char* const cname;  // "QNBase"
};
