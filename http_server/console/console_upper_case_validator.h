// Turns what the user types into upper case, a to z only, as the hacker name edit does.
#pragma once

#include <QValidator>

class TUpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
};
