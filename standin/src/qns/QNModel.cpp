/*
 * Gives models that define no way of their own a zero one.
 */
#include "qnworld/qns/QNModel.h"

QNModel::~QNModel() = default;

double QNModel::Way(const QNLineAccess* /*access*/) const { return 0.0; }
