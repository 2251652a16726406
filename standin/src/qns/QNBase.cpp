/*
 * Answers run-time kind queries by comparing class names as text; null matches nothing.
 */
#include "qnworld/qns/QNBase.h"

#include <cstring>

const char* const QNBase::cname = "QNBase";

QNBase::~QNBase() = default;

const char* QNBase::className() const { return cname; }

bool QNBase::isKindOf(const char* name) const {
    return name != nullptr && std::strcmp(name, cname) == 0;
}
