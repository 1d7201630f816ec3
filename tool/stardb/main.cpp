// vek_stardb: turns a plain text table of stars into the star database a Starfield loads.
//
//     vek_stardb stars.txt stars.db
//
// The table format is described in StarTable.h. Exit status 0 on success, 1 on a bad table
// or a file that cannot be read or written, 2 on wrong arguments.

#include "StarTable.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vek_stardb <table.txt> <database>\n");
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "vek_stardb: cannot read '%s'\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << input.rdbuf();
    std::vector<StarDatabase::Star> stars;
    std::string error;
    if (!StarTable::Parse(text.str(), stars, error)) {
        std::fprintf(stderr, "vek_stardb: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bytes = StarDatabase::Write(stars);
    std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
    output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    output.close();
    if (!output) {
        std::fprintf(stderr, "vek_stardb: cannot write '%s'\n", argv[2]);
        return 1;
    }
    std::printf("%zu stars written to '%s'\n", stars.size(), argv[2]);
    return 0;
}
