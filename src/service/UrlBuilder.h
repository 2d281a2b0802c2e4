#pragma once
// Service addresses: "http://" + host + path + query. Every value put into a query is
// percent-encoded, so "&", "=", "#", "%", blanks and non-ASCII bytes arrive as they were sent.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace quillon {

// Keeps the unreserved characters (letters, digits, "-", ".", "_", "~") and writes every other
// byte as "%XX" with upper-case hex digits.
std::string PercentEncode(std::string_view value);

// One piece of a query: the literal text before the value ("?cat=", "&rnd=") and the value.
struct QueryPiece {
    std::string_view prefix;
    std::string_view value;
};

// "http://" + host + path, then each piece's prefix and its encoded value, in order.
std::string ServiceUrl(std::string_view host, std::string_view path, std::initializer_list<QueryPiece> query = {});
std::string ServiceUrl(std::string_view host, std::string_view path, std::span<const QueryPiece> query);

} // namespace quillon
