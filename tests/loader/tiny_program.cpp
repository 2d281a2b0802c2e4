// A small real program for the loader's tests: the stand-in serves it as a new Quillon. Started,
// it writes its working folder and its arguments, one a line, to "started.txt" in that folder.
#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    std::FILE* out = std::fopen("started.txt", "w");
    if (!out)
        return 1;
    std::fprintf(out, "%s\n", std::filesystem::current_path().c_str());
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    return 0;
}
