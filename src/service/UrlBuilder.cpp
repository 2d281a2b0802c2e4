/*
 * Builds service addresses by appending each query piece's literal prefix followed by its
 * percent-encoded value. The initializer-list overload only wraps its list in a span and forwards,
 * so both overloads produce the same text.
 */
#include "service/UrlBuilder.h"

namespace quillon {

std::string PercentEncode(std::string_view value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // This reserve is a lower bound: each reserved byte grows to three characters, so "a b"
    // encodes to "a%20b".
    out.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            // The high nibble comes first, then the low one: a space (0x20) becomes "%20", and
            // byte 0xC3 becomes "%C3".
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

std::string ServiceUrl(std::string_view host, std::string_view path, std::initializer_list<QueryPiece> query)
{
    // The span views the list's own storage, which lives until this call returns.
    return ServiceUrl(host, path, std::span<const QueryPiece>(query.begin(), query.size()));
}

std::string ServiceUrl(std::string_view host, std::string_view path, std::span<const QueryPiece> query)
{
    // Host and path are appended as given; only query values are encoded.
    std::string url = "http://";
    url.append(host).append(path);
    for (const QueryPiece& piece : query)
        url.append(piece.prefix).append(PercentEncode(piece.value));
    return url;
}

} // namespace quillon
