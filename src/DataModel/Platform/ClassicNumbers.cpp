#include <DataModel/Platform/ClassicNumbers.h>

#include <clocale>

namespace VandoralDataModel {

ClassicNumbers::ClassicNumbers() {
    const std::locale current;
    const auto& punctuation = std::use_facet<std::numpunct<char>>(current);
    if (punctuation.decimal_point() == '.' && punctuation.grouping().empty()) return;

    hostCLocale_ = std::setlocale(LC_ALL, nullptr);
    hostLocale_ = std::locale::global(current.combine<std::numpunct<char>>(std::locale::classic()));
}

ClassicNumbers::~ClassicNumbers() {
    if (!hostLocale_) return;
    // Making a named locale global sets the C locale too, which the host may have chosen differently.
    std::locale::global(*hostLocale_);
    std::setlocale(LC_ALL, hostCLocale_.c_str());
}

}  // namespace VandoralDataModel
