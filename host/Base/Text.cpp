/*
 * Converts wide text to and from UTF-8 with Boost.Locale, and bytes to and from Base64 with
 * Boost's archive iterators. Those iterators only regroup bits, so the Base64 functions handle the
 * padding and the final length themselves.
 */
#include <host/Base/Text.h>

#include <boost/archive/iterators/base64_from_binary.hpp>
#include <boost/archive/iterators/binary_from_base64.hpp>
#include <boost/archive/iterators/transform_width.hpp>
#include <boost/locale/encoding_utf.hpp>

#include <algorithm>

namespace Pl {

std::string ToHString(std::wstring_view text) {
    return boost::locale::conv::utf_to_utf<char>(text.data(), text.data() + text.size());
}

std::wstring ToIString(std::string_view text) {
    return boost::locale::conv::utf_to_utf<wchar_t>(text.data(), text.data() + text.size());
}

namespace Base64 {

namespace iterators = boost::archive::iterators;

std::string toBase64(std::string_view bytes) {
    using Encoder = iterators::base64_from_binary<iterators::transform_width<const char*, 6, 8>>;
    std::string text(Encoder(bytes.data()), Encoder(bytes.data() + bytes.size()));
    // Rounds up to whole groups of four: 4 bytes give 6 digits and a length of 8, so two '=' are
    // added.
    text.resize((bytes.size() + 2) / 3 * 4, '=');
    return text;
}

std::string fromBase64(std::string_view text) {
    using Decoder = iterators::transform_width<iterators::binary_from_base64<const char*>, 8, 6>;
    if (text.size() % 4 != 0) return {};
    try {
        std::string bytes(Decoder(text.data()), Decoder(text.data() + text.size()));
        const std::size_t digits = std::min(text.find('='), text.size());
        // Padding was decoded as zero bits and is cut off here: "TQ==" has 2 digits, and 2 * 6 / 8
        // leaves 1 byte.
        bytes.resize(digits * 6 / 8);
        return bytes;
    } catch (const iterators::dataflow_exception&) {
        return {};
    }
}

}  // namespace Base64
}  // namespace Pl
