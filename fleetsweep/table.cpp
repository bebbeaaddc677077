/*
 * Turns the rows of a sweep into aligned text, CSV and an HTML page. All three formats build their
 * cells through cellsof, so the values and their order agree, and each adds its own separators,
 * quoting or markup. The formatters keep the order of the rows they are given, so sortrows has to
 * run first if the cheapest plan is to lead. In the page, the table and the bar chart are drawn
 * from the same list of row pointers, which keeps each bar beside its row.
 */
#include "table.h"

#include <algorithm>
#include <cstdio>

#include "html.h"

namespace {

// Three decimals keep every millisecond: 1234 gives "1.234" and 50 gives "0.050".
std::string seconds(long millis) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(millis) * 0.001);
    return text;
}

// The answers of a row in the words the options take.
std::vector<std::string> answercells(const Combination &c) {
    return {std::to_string(c.window), searchword(c.search), substitutionword(c.substitution),
            buyword(c.buy)};
}

// The figures of a row, or "stopped" and blanks.
std::vector<std::string> figurecells(const Row &row, const std::string &blank) {
    // A stopped row still has the time it ran, so seconds is filled in. It yields seven cells like
    // a planned row, so the columns after it do not shift.
    if (row.stopped)
        return {"stopped", blank, blank, blank, blank, blank, seconds(row.figures.millis)};
    const Summary &f = row.figures;
    return {std::to_string(f.total),  std::to_string(f.rent),       std::to_string(f.fleet),
            std::to_string(f.rented), std::to_string(f.carsbought), std::to_string(f.stays),
            seconds(f.millis)};
}

// Gives 12 cells: four answers, seven figures and where the plan was written, with the problem's
// path in front when asked for. The order has to match kColumns and the CSV header. The last cell
// stays empty unless the row was chosen.
std::vector<std::string> cellsof(const Row &row, const std::vector<SweepProblem> &problems,
                                 bool withproblem, const std::string &blank) {
    std::vector<std::string> cells;
    if (withproblem)
        cells.push_back(problems[row.problem].path);
    for (std::string &cell : answercells(row.combination))
        cells.push_back(std::move(cell));
    for (std::string &cell : figurecells(row, blank))
        cells.push_back(std::move(cell));
    cells.push_back(row.chosen ? problems[row.problem].result : "");
    return cells;
}

struct Column {
    const char *heading;
    bool right; // numbers, aligned right
};

// One entry per cell of cellsof without the problem, in the same order; a column added to one has
// to be added to the other, since the formatters look up alignment by cell index.
const std::vector<Column> kColumns = {{"window", true}, {"search", false}, {"substitution", false},
                                      {"buy", false},   {"total", true},   {"rent", true},
                                      {"fleet", true},  {"rented", true},  {"bought", true},
                                      {"stays", true},  {"seconds", true}, {"written to", false}};

} // namespace

void sortrows(std::vector<Row> &rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        if (a.problem != b.problem)
            return a.problem < b.problem;
        // When just one of the two was stopped, a goes first exactly if b is the stopped one.
        if (a.stopped != b.stopped)
            return b.stopped;
        // Stopped rows have no total to compare, so they fall back on the order of the
        // combinations.
        return a.stopped ? a.order < b.order : cheaper(a, b);
    });
}

std::string formattable(const std::vector<Row> &rows, const std::vector<SweepProblem> &problems) {
    const bool withproblem = problems.size() > 1;
    std::vector<Column> columns = kColumns;
    // Put in front, where cellsof puts the path, so headings and cells stay level.
    if (withproblem)
        columns.insert(columns.begin(), Column{"problem", false});
    std::vector<std::vector<std::string>> lines(1);
    for (const Column &column : columns)
        lines.front().push_back(column.heading);
    for (const Row &row : rows)
        lines.push_back(cellsof(row, problems, withproblem, "-"));
    // The headings are the first of the lines, so a column is never narrower than its heading.
    std::vector<std::size_t> widths(columns.size(), 0);
    for (const auto &cells : lines)
        for (std::size_t k = 0; k < cells.size(); ++k)
            widths[k] = std::max(widths[k], cells[k].size());
    std::string text;
    for (const auto &cells : lines) {
        std::string line;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            // Cannot go negative, as widths holds the longest cell of each column. In a column 5
            // wide, "120" gets two spaces, before it if aligned right and after it otherwise.
            const std::string pad(widths[k] - cells[k].size(), ' ');
            line += k > 0 ? "  " : "";
            line += columns[k].right ? pad + cells[k] : cells[k] + pad;
        }
        // Cuts the padding after the last cell. If a line were all spaces, npos + 1 wraps to 0 and
        // the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + '\n';
    }
    return text;
}

namespace {

// A CSV field, quoted where it holds a separator, a quote or a line end.
std::string csvfield(const std::string &text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos)
        return text;
    std::string quoted = "\"";
    // A quote inside the field is doubled: a"b becomes "a""b".
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

} // namespace

std::string formatcsv(const std::vector<Row> &rows, const std::vector<SweepProblem> &problems) {
    // The names must follow the cells of cellsof, with status put in after buy.
    std::string text = "problem,window,search,substitution,buy,status,total,rent,fleet,rented,"
                       "cars_bought,maintenance_stays,seconds,written_to\n";
    for (const Row &row : rows) {
        // The path is always included, even for one problem, so the CSV columns do not vary. That
        // also fixes the positions used below: path 0, answers 1 to 4, total 5.
        std::vector<std::string> cells = cellsof(row, problems, true, "");
        // The total's column says "stopped"; in CSV that is the status's job.
        cells.insert(cells.begin() + 5, row.stopped ? "stopped" : "planned");
        // Inserting the status at 5 has moved the total from 5 to 6.
        if (row.stopped)
            cells[6].clear();
        for (std::size_t k = 0; k < cells.size(); ++k) {
            if (k > 0)
                text += ',';
            text += csvfield(cells[k]);
        }
        text += '\n';
    }
    return text;
}

namespace {

// The chart stands right of the table, one bar level with each table row.
constexpr int kBarsWidth = 300; // px: the longest bar
constexpr int kValueWidth = 90; // px: the total right of its bar
constexpr int kRowHeight = 20;  // px per table row, heading row included, and per bar
constexpr int kBarHeight = 12;  // px of a bar inside its row

// Row height is set from kRowHeight so that the bars line up: a line height of 19 px and the 1 px
// border make 20. A change to padding or border that makes rows taller would shift the table
// against the chart.
const std::string kStyle =
    "body{font:14px sans-serif;margin:24px;color:#222}"
    "h2{font-size:16px;margin:28px 0 4px}"
    ".pair{display:flex;gap:16px;align-items:flex-start}"
    "svg{flex:none}svg text{font:11px sans-serif;fill:#222}svg text.stopped{fill:#888}"
    "rect{fill:#4a78c2}rect.chosen{fill:#d9822b}"
    "table{border-collapse:collapse;flex:none}"
    "tr{height:" +
    std::to_string(kRowHeight) +
    "px}"
    "th,td{padding:0 8px;line-height:" +
    std::to_string(kRowHeight - 1) +
    "px;"
    "border-bottom:1px solid #ddd;white-space:nowrap}"
    "th{text-align:left;background:#f2f2f2}td.num{text-align:right}"
    "tr.chosen td{background:#fbe9d6;font-weight:bold}tr.stopped td{color:#888}";

// One problem's rows as horizontal bars of their totals, from 0 to the
// dearest, in the table's order; each bar's tooltip names its answers.
std::string barchart(const std::vector<const Row *> &rows) {
    // Starts at 1 so that the division below is never by zero, even if all rows were stopped or
    // all totals are 0.
    std::int64_t dearest = 1;
    for (const Row *row : rows)
        if (!row->stopped)
            dearest = std::max(dearest, row->figures.total);
    const int width = kBarsWidth + kValueWidth;
    // One row more than there are bars, for the table's heading row.
    const int height = static_cast<int>(rows.size() + 1) * kRowHeight;
    std::string svg = "<svg width=\"" + std::to_string(width) + "\" height=\"" +
                      std::to_string(height) + "\" role=\"img\">";
    int y = kRowHeight; // level with the first row under the table's headings
    for (const Row *row : rows) {
        const std::string label = fleetcheck::escape(describe(row->combination));
        // Centres the bar in its row: for y = 20 the top is 20 + (20 - 12) / 2 = 24.
        const std::string top = std::to_string(y + (kRowHeight - kBarHeight) / 2);
        // The text's baseline sits 4 px below the middle of the row, at 34 for y = 20, so the
        // letters look centred.
        const std::string base = std::to_string(y + kRowHeight / 2 + 4);
        if (row->stopped) {
            svg += "<text class=\"stopped\" x=\"0\" y=\"" + base + "\">stopped<title>" + label +
                   ": stopped</title></text>";
        } else {
            const std::int64_t total = row->figures.total;
            // A total of 500 against a dearest of 1000 gives 150 px. The division is done in
            // double, as an integer one would give 0 for all but the dearest; at least 1 px keeps
            // a tiny total visible.
            const int length =
                std::max(1, static_cast<int>(static_cast<double>(total) /
                                             static_cast<double>(dearest) * kBarsWidth));
            svg += "<rect" + std::string(row->chosen ? " class=\"chosen\"" : "") + " x=\"0\" y=\"" +
                   top + "\" width=\"" + std::to_string(length) + "\" height=\"" +
                   std::to_string(kBarHeight) + "\"><title>" + label + ": " +
                   std::to_string(total) + "</title></rect>";
            svg += "<text x=\"" + std::to_string(length + 4) + "\" y=\"" + base + "\">" +
                   std::to_string(total) + "</text>";
        }
        y += kRowHeight;
    }
    return svg + "</svg>";
}

// Leaves out the problem column, since each section is headed by its path; cell k therefore
// matches kColumns[k] directly.
std::string pagetable(const std::vector<const Row *> &rows,
                      const std::vector<SweepProblem> &problems) {
    std::string html = "<table><thead><tr>";
    for (const Column &column : kColumns)
        html += std::string("<th>") + column.heading + "</th>";
    html += "</tr></thead><tbody>";
    for (const Row *row : rows) {
        const std::vector<std::string> cells = cellsof(*row, problems, false, "");
        html += row->chosen    ? "<tr class=\"chosen\">"
                : row->stopped ? "<tr class=\"stopped\">"
                               : "<tr>";
        for (std::size_t k = 0; k < cells.size(); ++k)
            html += std::string(kColumns[k].right ? "<td class=\"num\">" : "<td>") +
                    fleetcheck::escape(cells[k]) + "</td>";
        html += "</tr>";
    }
    return html + "</tbody></table>";
}

// The sweep marks a row as soon as a problem has any planned one, so finding no chosen row means
// that none was planned.
std::string verdict(const std::vector<const Row *> &rows, const SweepProblem &problem) {
    for (const Row *row : rows)
        if (row->chosen)
            return "Cheapest plan: " + std::to_string(row->figures.total) + " (" +
                   describe(row->combination) + "), written to " + problem.result + ".";
    return "Every combination was stopped: no plan was written.";
}

} // namespace

std::string renderpage(const std::vector<Row> &rows, const std::vector<SweepProblem> &problems) {
    // Holds pointers into rows, which stays unchanged while the page is built. Rows keep their
    // relative order within each problem.
    std::vector<std::vector<const Row *>> byproblem(problems.size());
    for (const Row &row : rows)
        byproblem[row.problem].push_back(&row);
    std::string html = "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>"
                       "Plan totals by answers</title><style>" +
                       kStyle + "</style></head><body><h1>Plan totals by answers</h1>";
    for (std::size_t p = 0; p < problems.size(); ++p) {
        html += "<section><h2>" + fleetcheck::escape(problems[p].path) + "</h2><p>" +
                fleetcheck::escape(verdict(byproblem[p], problems[p])) +
                "</p><div class=\"pair\">" + pagetable(byproblem[p], problems) +
                barchart(byproblem[p]) + "</div></section>";
    }
    return html + "</body></html>\n";
}
