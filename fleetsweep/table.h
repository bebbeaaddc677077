// The sweep's table: the rows sorted by total, as text for the terminal, as
// CSV for spreadsheets and as a self-contained HTML page with a bar chart.
#pragma once

#include <string>
#include <vector>

#include "sweep.h"

// Problem by problem in the order given; within one, the planned rows by
// total (ties in the combination order), then the stopped ones.
void sortrows(std::vector<Row> &rows);

// The table as aligned columns; the problem column only for several problems.
std::string formattable(const std::vector<Row> &rows, const std::vector<SweepProblem> &problems);

// One header line and one line per row; a stopped row has empty figures.
std::string formatcsv(const std::vector<Row> &rows, const std::vector<SweepProblem> &problems);

// One section per problem: the totals as a bar chart beside the table. Inline
// CSS and SVG only, no script, no external assets.
std::string renderpage(const std::vector<Row> &rows, const std::vector<SweepProblem> &problems);
