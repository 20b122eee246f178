#pragma once
// The script window's grid as it shows: its first row (the headers "Action", "1" to "5") stays
// in place above the steps while they scroll, and the columns are sized from the window's font
// so that the step name and the five values all fit the window's width.
class QTableWidget;

namespace limnara {

// Gives the grid its fixed header row: the grid's row 0, kept in the grid (the script file
// holds it like any other row) and shown in a header above the scrolling rows.
void FixScriptHeaderRow(QTableWidget* grid, int rowHeight);
// Sizes the five value columns from the grid's font; the name column fills the rest of the
// grid's width. The code column stays hidden.
void FitScriptColumns(QTableWidget* grid);

}  // namespace limnara
