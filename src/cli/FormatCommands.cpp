// The size and age texts of the main list.
#include "cli/Cli.h"

#include "app/ServerClock.h"
#include "base/Numbers.h"
#include "index/Formats.h"

#include <ostream>

namespace quillon::cli {

int CmdFormatSize(Invocation& call)
{
    // Anything other than a single numeric argument is a usage error. Val converts it and SizeText
    // formats it as the main list does.
    if (call.args.size() != 1 || !IsNumeric(call.args[0])) {
        call.err << "usage: quillon-cli format-size BYTES\n";
        return kUsage;
    }
    call.out << SizeText(Val(call.args[0])) << "\n";
    return kOk;
}

int CmdFormatAge(Invocation& call)
{
    if (call.args.size() != 2) {
        call.err << "usage: quillon-cli format-age POSTSECONDS SERVERTIME\n";
        return kUsage;
    }
    // An unreadable service time gives the usage status, unlike an unreadable post time.
    const auto server = ParseServerTime(call.args[1]);
    if (!server) {
        call.err << "quillon-cli: cannot read the service time " << call.args[1] << "\n";
        return kUsage;
    }
    // If the post time does not parse, post stays empty and AgeText is still called, printing
    // whatever it gives for a missing time.
    std::optional<long long> post;
    if (const auto number = FieldNumber(call.args[0]))
        post = PostSecondsOf(*number);
    call.out << AgeText(post, server->at.time_since_epoch().count()) << "\n";
    return kOk;
}

} // namespace quillon::cli
