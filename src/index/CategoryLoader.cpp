/*
 * Runs the index window's two user-driven loads, choosing a category and showing a letter, and the
 * fill that both end in. Each load takes a fresh number from latest_. After every call that can
 * let window events run (Pump, the main list's Replace, a column sort) it compares that number
 * with latest_ and returns false once a newer load has begun. Fill parses the text through
 * FillRows, hands the rows to the main list, updates the poster list and the view, and enables the
 * letter buttons. The letters of each base text are cached per path, keyed on its size and write
 * time.
 */
#include "index/CategoryLoader.h"

#include "base/FileStore.h"
#include "base/Numbers.h"
#include "index/BaseIndex.h"
#include "index/MappedFile.h"

#include <system_error>

namespace quillon {

std::filesystem::path BaseArchivePath(const LocalStore& store, std::string_view remoteListName)
{
    return FindNoCase(store.BaseDir(), "base_" + std::string(remoteListName) + ".zip");
}

std::filesystem::path BaseTextPath(const LocalStore& store, std::string_view name)
{
    return FindNoCase(store.BaseDir(), std::string(name) + ".txt");
}

std::filesystem::path LocalListPath(const LocalStore& store, std::string_view localNameProper)
{
    return FindNoCase(store.CatsDir(), std::string(localNameProper) + ".txt");
}

bool CategoryLoader::Pump(std::uint64_t load) const
{
    p_.runtime.Pump();
    // Events run first; the answer is true only while `load` is still the newest, and every caller
    // stops at once on false.
    return load == latest_;
}

LetterSet CategoryLoader::BaseLettersOf(std::string_view localNameProper)
{
    // The base text only changes when a new archive is unpacked: its letters are worked out
    // once per version of the file, not after every fill.
    const std::filesystem::path path = BaseTextPath(p_.store, localNameProper);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // A missing or unreadable base text gives the default set, so only the rows' own letters get
    // enabled.
    if (error)
        return {};
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, error);
    const auto cached = baseLetters_.find(path);
    // A hit needs both stat calls to have succeeded and an unchanged size and write time;
    // otherwise the file is mapped and scanned again.
    if (!error && cached != baseLetters_.end() && cached->second.size == size && cached->second.written == written)
        return cached->second.letters;
    const MappedFile file(path);
    const LetterSet letters = BaseLetters(file.Bytes());
    // When the write time could not be read, the letters are returned but not cached, so the next
    // fill scans again.
    if (!error)
        baseLetters_[path] = CachedLetters { size, written, letters };
    return letters;
}

bool CategoryLoader::Fill(std::uint64_t load, SharedText data, std::string_view remoteName,
    std::string_view localNameProper, const std::optional<std::string>& posterFilter)
{
    if (serverSeconds)
        p_.files.SetServerSeconds(serverSeconds());
    FillOptions options;
    if (titleFilter)
        options.titleFilter = titleFilter();
    options.posterFilter = posterFilter;
    options.pumpEvery = fillPumpEvery;
    options.pump = [this, load] { return Pump(load); };
    std::optional<FilledRows> rows = FillRows(std::move(data), remoteName, p_.posters, options);
    // FillRows gives nothing when the pump gave up; a newer load may also have started during its
    // last event run.
    if (!rows || load != latest_)
        return false;
    // Both are taken out of the rows before they are moved into Replace.
    LetterSet letters = rows->dataLetters;
    const std::vector<std::string> newPosters = std::move(rows->newPosters);
    p_.files.Replace(std::move(*rows)); // a long re-sort lets events run
    if (load != latest_)
        return false;
    p_.posters.ApplyFill(newPosters, posterFilter.has_value());
    p_.view.FillApplied();
    if (!p_.state.SearchResultsShown) {
        const LetterSet base = BaseLettersOf(localNameProper);
        // A button is enabled when either the rows or the base text has that letter.
        for (std::size_t i = 0; i < letters.size(); ++i)
            letters[i] = letters[i] || base[i];
    }
    p_.view.EnableLetters(letters);
    return true;
}

bool CategoryLoader::ChooseCategory()
{
    if (!p_.categories.Selected())
        return false;
    // Raised before any work, so an older load still inside a pump point sees itself superseded
    // when it returns.
    const std::uint64_t load = ++latest_;
    clsCats& cat = *p_.categories.SelectedRecord(); // rows are never removed: it stays put

    p_.view.BeginCategoryLoad();
    p_.posters.ResetTag();
    p_.state.SearchResultsShown = false;

    std::error_code error;
    const std::filesystem::path archive = BaseArchivePath(p_.store, cat.RemoteListName);
    const std::uintmax_t archiveSize = std::filesystem::file_size(archive, error);
    // No archive gives an empty size text; a 1048576-byte archive sends "1048576".
    const std::string localSize = error ? std::string() : std::to_string(archiveSize);
    p_.view.ShowStatus(IndexStatus::BaseRefresh, 0);
    if (!Pump(load))
        return false;
    p_.service.UpdateBaseZipFile(cat.RemoteListName, localSize);
    if (load != latest_)
        return false;

    p_.view.ShowStatus(IndexStatus::RecentRefreshStart, 0);
    if (!Pump(load))
        return false;
    const std::string lindex = GetLatestId(BaseTextPath(p_.store, cat.RemoteListName));

    bool fetch = true;
    if (!cat.LatestData.empty()) {
        const double count = Val(p_.service.GetUpdateCount(lindex, cat.RemoteName));
        if (!Pump(load))
            return false;
        // Lines are fetched again only when the counts differ, for example when the service
        // reports 120 and the held data has 118 CR LF pairs; equal counts reuse the held lines.
        fetch = count != static_cast<double>(CountCrLf(cat.LatestData));
    }
    if (fetch) {
        std::string reply = p_.service.GetLatestNzbs(lindex, cat.RemoteName);
        if (!Pump(load))
            return false;
        // A reply without "|" leaves the lines already held in place.
        if (reply.find('|') != std::string::npos)
            cat.LatestData = SharedText(std::move(reply));
    }

    p_.view.ShowStatus(IndexStatus::RecentRefreshEnd, 0);
    p_.view.HideFiles();
    p_.view.ShowStatus(IndexStatus::Sorting, 0);
    if (!Fill(load, cat.LatestData, cat.RemoteName, cat.LocalNameProper, std::nullopt))
        return false;

    p_.view.EndLoad();
    // A category never downloaded, with the service out of reach, holds nothing: its total would
    // count posts the list does not hold.
    std::error_code baseError;
    const bool hasBase = std::filesystem::exists(BaseTextPath(p_.store, cat.RemoteListName), baseError)
        || std::filesystem::exists(BaseTextPath(p_.store, cat.LocalNameProper), baseError);
    // Unreachable needs all three: no base text under either name, no update lines, and a fill
    // that gave no rows.
    const bool unreachable = !hasBase && cat.LatestData.empty() && p_.files.RowCount() == 0;
    p_.view.ShowStatus(unreachable ? IndexStatus::ServiceUnreachable : IndexStatus::CategoryResult, 0);
    p_.view.SelectGroupOption();
    // The result is not needed: nothing follows it.
    Pump(load);
    return true;
}

bool CategoryLoader::ShowLetter(int index, std::string_view searchResults)
{
    // Index 0 is the "#" entry of a LetterSet, and 1 to 26 are the letters, matching the entries
    // Fill.cpp sets.
    if (index < 0 || index > 26)
        return false;
    const std::uint64_t load = ++latest_;
    const char letter = LetterCaption(index);
    p_.view.BeginLetterLoad(index);
    p_.view.ShowStatus(IndexStatus::Filtering, 0);

    const bool searchShown = p_.state.SearchResultsShown;
    // While search results are shown no category record is read; with no row selected `cat` is
    // null too, and the empty name then gives the base and local lists' paths.
    clsCats* cat = searchShown ? nullptr : p_.categories.SelectedRecord();
    std::optional<std::string> data;
    const std::function<bool()> pump = [this, load] { return Pump(load); };
    if (!searchShown) {
        const std::string proper = cat ? cat->LocalNameProper : std::string();
        // The section and the local list are copied out before events run: a load started
        // meanwhile may unpack a new base file over the one read here.
        std::string section;
        {
            const MappedFile base(BaseTextPath(p_.store, proper));
            section = std::string(LetterSection(base.Bytes(), letter));
            // Titles the base files under no letter are shown under their first one.
            section += QualifyingLines(UnsortedLines(base.Bytes()), letter);
        }
        if (!Pump(load))
            return false;
        std::string localList;
        {
            const MappedFile file(LocalListPath(p_.store, proper));
            localList = std::string(file.Bytes());
        }
        const SharedText latest = cat ? cat->LatestData : SharedText();
        data = BuildLetterData(section, latest.view(), localList, letter, pump, letterPumpEvery);
    } else {
        // Search results are the only source here: no base section and no local list.
        data = BuildLetterData(std::string_view(), searchResults, letter, pump, letterPumpEvery);
    }
    if (!data || load != latest_)
        return false;

    // Empty names while search results are shown.
    const std::string remoteName = cat ? cat->RemoteName : std::string();
    const std::string proper = cat ? cat->LocalNameProper : std::string();
    if (!Fill(load, SharedText(std::move(*data)), remoteName, proper, std::nullopt))
        return false;
    if (!p_.state.FirstSortDone) {
        // Only the first letter load after start-up or after another header click sorts by "Age";
        // the flag is set only once that sort has survived any newer load.
        FilesColumnClick(p_.files, p_.state, FilesColumn::Age);
        if (load != latest_)
            return false;
        p_.state.FirstSortDone = true;
    }
    p_.view.EndLoad();
    p_.view.ShowStatus(IndexStatus::LetterResult, letter);
    return true;
}

void FilesColumnClick(MainList& files, ProgramState& state, FilesColumn column)
{
    files.ColumnClick(column);
    // An "Age" click leaves the flag as it is, so later letter loads keep the sort the user chose.
    if (column != FilesColumn::Age)
        state.FirstSortDone = false;
}

} // namespace quillon
