#pragma once

class QNLineAccess;

// The scanner model: turns a point's measurement into scanner-frame
// coordinates (metres).
class QNModel {
public:
    QNModel() = default;
    QNModel(const QNModel&) = delete;
    QNModel& operator=(const QNModel&) = delete;
    virtual ~QNModel();

    // Zero-terminated model name, valid for the model's life.
    virtual const char* modelName() const = 0;
    // Coordinates of the access's current point (access->pixel).
    virtual void pointXYZ(const QNLineAccess* access, double& x, double& y, double& z) const = 0;
    // Distance along track of the access's line, metres; 0 by default.
    virtual double Way(const QNLineAccess* access) const;
};
