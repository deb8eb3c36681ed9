#pragma once

#include <locale.h>

#include <optional>
#include <string_view>

namespace VandoralDataModel {

/// While it lives, the C library formats and reads numbers in the calling thread as in the classic locale: with a
/// decimal point and without grouping. Only this thread's own choice of locale changes, and it is put back; the
/// process's locale, in C++ and in C, and the locales of other threads are never touched.
class ClassicNumbers {
public:
    ClassicNumbers();
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;
    ~ClassicNumbers();

private:
    locale_t outside_;
};

/// The number that the whole of `text` spells, read as the C library reads it in the classic locale: rounded to the
/// nearest double, an infinity where it is too large for one, and zero or a denormal where it is too small. Null where
/// `text` holds anything else, or more. Besides decimal numbers with an optional sign, it takes what `strtod` takes.
std::optional<double> classicReal(std::string_view text);

}  // namespace VandoralDataModel
