// pxv kmeans DATA.csv K [--normalise]: groups the rows of a table of numbers into at most K
// classes by k-means and prints every class with its centre, spread and member rows.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Command.h"
#include "pxvision/detect/PxKMeans.h"

namespace pxv {

namespace {

// A nullptr value name marks a plain flag, queried with Has() rather than Value(). The vector must
// stay above kmeansCommand, which reads it while being constructed: objects in one source file are
// initialised in the order they are defined.
const std::vector<Option> kOptions = {
    {"--normalise", nullptr, "print centres and spreads of the normalised features (0..1)"},
};

// The numbers of one line, separated by commas and/or blanks; a word that is not a number
// raises Failure naming the line.
std::vector<double> parseRow(const std::string& line, const std::string& file, int lineNo) {
    std::vector<double> values;
    size_t i = 0;
    while (i < line.size()) {
        // A run of separators counts as one, so "1,,2" gives two numbers, not three. The \r in the
        // set keeps the carriage return of a CRLF file out of the last word.
        const size_t start = line.find_first_not_of(", \t\r", i);
        if (start == std::string::npos) break;
        const size_t end = line.find_first_of(", \t\r", start);
        // At the last word end is npos, which substr takes as "up to the end of the string".
        const std::string word = line.substr(start, end == std::string::npos ? end : end - start);
        char* stop = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE
        // would reject a good number without this reset.
        errno = 0;
        const double v = std::strtod(word.c_str(), &stop);
        // The word is never empty, so text that does not start with a number leaves stop on its
        // first character and fails the first test; "12x" fails it at the x. The isfinite test
        // refuses "inf" and "nan", which strtod accepts.
        if (*stop != '\0' || errno == ERANGE || !std::isfinite(v))
            throw Failure{file + " line " + std::to_string(lineNo) + ": '" + word +
                          "' is not a number"};
        values.push_back(v);
        i = end == std::string::npos ? line.size() : end;
    }
    return values;
}

// The rows of the file (blank lines and lines starting with '#' skipped), all of one length;
// lines[i] is the file's line number of row i.
std::vector<std::vector<double>> readTable(const std::string& file, std::vector<int>& lines) {
    std::ifstream in(file);
    if (!in) throw Failure{"cannot read '" + file + "'"};
    std::vector<std::vector<double>> rows;
    std::string line;
    // n also counts the skipped lines, so messages and member lists show positions in the file
    // rather than row indices.
    for (int n = 1; std::getline(in, line); ++n) {
        const size_t first = line.find_first_not_of(", \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        rows.push_back(parseRow(line, file, n));
        // The first row is compared with itself and passes, which makes its length the one that
        // later rows must match.
        if (rows.back().size() != rows.front().size())
            throw Failure{file + " line " + std::to_string(n) + ": " +
                          std::to_string(rows.back().size()) + " numbers where the first row has " +
                          std::to_string(rows.front().size())};
        // Added once per kept row, so lines and the returned rows have equal length and share an
        // index.
        lines.push_back(n);
    }
    // Callers may therefore use rows.front(); that row has at least one number, because lines made
    // up of separators were skipped.
    if (rows.empty()) throw Failure{"'" + file + "' holds no rows of numbers"};
    return rows;
}

// The two flags choose among four getters: spread selects deviation or mean, normalised selects
// the 0..1 scale or the units of the file.
void printVector(const char* label, CPxKMClass* c, int features, bool normalised, bool spread) {
    printf("  %-7s", label);
    for (int f = 0; f < features; ++f) {
        const double v = spread ? (normalised ? c->GetNormalizedStdDev(f) : c->GetValueStdDev(f))
                                : (normalised ? c->GetNormalizedMean(f) : c->GetValueMean(f));
        printf(" %.6g", v);
    }
    printf("\n");
}

int runKMeans(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    if (a.operands.size() != 2) throw UsageError{"kmeans takes a data file and a class count"};
    const int k = ParseInt(a.operands[1], "K");
    if (k < 1 || k > 65536) throw UsageError{"K must lie in 1..65536"};
    const bool normalised = a.Has("--normalise");
    std::vector<int> lines;
    const std::vector<std::vector<double>> rows = readTable(a.operands[0], lines);
    const int features = static_cast<int>(rows.front().size());

    CPxKMeans km(features);
    // Rows are added in file order; the member listing below relies on data index d standing for
    // row d, and so for lines[d].
    for (const auto& r : rows) km.AddDataValues(nullptr, r.data(), features);
    km.AutoClassification(k);
    printf("%d rows of %d feature%s, %d classes (k = %d) after %d passes\n", km.GetDataCount(),
           features, features == 1 ? "" : "s", km.GetClassCount(), k, km.GetPassCount());
    // The class count is asked of km instead of using k, because classes left empty are gone and
    // fewer than k may remain.
    for (int i = 0; i < km.GetClassCount(); ++i) {
        CPxKMClass* c = km.GetClass(i);
        printf("class %d: %d rows\n", i, c->GetDataCount());
        printVector("centre", c, features, normalised, false);
        printVector("spread", c, features, normalised, true);
        printf("  members");
        // Two indices walk the full data and the class together: d advances each time, m only on a
        // match. For a class holding rows 0 and 2, d = 0 matches, d = 1 is skipped, d = 2 matches
        // and the loop ends. This needs the class to hold its members in the order of the full
        // data; with another order some would not be printed.
        for (int d = 0, m = 0; d < km.GetDataCount() && m < c->GetDataCount(); ++d) {
            if (km.GetData(d) != c->GetData(m)) continue;
            printf(" %d", lines[static_cast<size_t>(d)]);
            ++m;
        }
        printf("\n");
    }
    return 0;
}

CommandRegistrar kmeansCommand(
    {"kmeans", "DATA.csv K [--normalise]", "k-means classes of the rows of a table of numbers",
     runKMeans, kOptions, "pxv kmeans measurements.csv 3",
     "Every line of DATA.csv is one item: numbers separated by commas or blanks, the same count\n"
     "on every line (blank lines and lines starting with # are skipped). The features are\n"
     "range-normalised to 0..1 and k-means runs from K seeds spread along the diagonal until no\n"
     "item changes class; classes left empty are not printed. Each class shows its centre (the\n"
     "mean), its spread (the standard deviation) per feature and its members as line numbers."});

}  // namespace

}  // namespace pxv
