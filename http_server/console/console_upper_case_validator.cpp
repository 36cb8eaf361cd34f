/*
 * Upper-cases ASCII a to z in place and accepts every input, so nothing is refused.
 */
#include "http_server/console/console_upper_case_validator.h"

QValidator::State TUpperCaseValidator::validate(QString& input, int& /*pos*/) const {
  for (QChar& c : input)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
  return Acceptable;
}
