#pragma once

#include <locale>
#include <optional>
#include <string>

namespace VandoralDataModel {

/// While it lives, newly made streams read numbers with a decimal point and without grouping. It touches the process's
/// locale only if that does otherwise, and then puts both the C++ and the C locale back.
class ClassicNumbers {
public:
    ClassicNumbers();
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;
    ~ClassicNumbers();

private:
    std::optional<std::locale> hostLocale_;
    std::string hostCLocale_;
};

}  // namespace VandoralDataModel
