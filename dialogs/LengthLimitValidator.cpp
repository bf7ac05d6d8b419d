/*
 * Accepts any text up to the limit and rejects a longer edit outright, never returning
 * Intermediate.
 */
#include "dialogs/LengthLimitValidator.h"

#include <QString>

LengthLimitValidator::LengthLimitValidator(int limit, QObject* parent) : QValidator(parent), limit_(limit)
{
}

QValidator::State LengthLimitValidator::validate(QString& input, int& /*position*/) const
{
    return input.size() <= limit_ ? Acceptable : Invalid;
}
