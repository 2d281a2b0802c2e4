#include "index/PosterList.h"

namespace quillon {

void PosterList::ResetTag()
{
    tag_.clear();
    names_.clear();
    enabled_ = false;
}

std::string PosterList::TagText() const
{
    std::string text;
    for (const std::string& name : names_)
        text += name + "\r\n";
    return text;
}

void PosterList::ApplyFill(const std::vector<std::string>& newNames, bool posterFilterOn)
{
    if (text_ == kFilterByPoster)
        entries_.clear();
    for (const std::string& name : newNames) {
        if (InTag(name))
            continue;
        names_.push_back(name);
        tag_.insert(names_.back());
        entries_.push_back(name);
    }
    if (!posterFilterOn) {
        // Entries kept from a poster filter still hold the caption: it is never offered twice,
        // and never as a poster's name.
        std::erase(entries_, std::string(kFilterByPoster));
        entries_.insert(entries_.begin(), std::string(kFilterByPoster));
        text_ = std::string(kFilterByPoster);
    }
    enabled_ = true;
}

} // namespace quillon
