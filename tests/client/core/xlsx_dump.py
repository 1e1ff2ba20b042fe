# Prints what a spreadsheet reader finds in a workbook, as JSON: every cell of
# the first sheet (or the sheet named after the file) as "type|number
# format|value" (bold cells marked "!"), the sheet's name, each column's width
# and the names of all sheets.
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book[sys.argv[2]] if len(sys.argv) > 2 else book.worksheets[0]


def cell(c):
    value = c.value
    if value is None:
        shown = ""
    elif hasattr(value, "date"):
        shown = value.date().isoformat()
    else:
        shown = str(value)
    return ("!" if c.font.b else "") + f"{c.data_type}|{c.number_format}|{shown}"


rows = [[cell(c) for c in row] for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row)]
widths = {k: d.width for k, d in sheet.column_dimensions.items() if d.customWidth}
print(json.dumps({"title": sheet.title, "rows": rows, "widths": widths, "sheets": book.sheetnames},
                 ensure_ascii=False))
