"""Makes the office test documents with LibreOffice itself: make_documents.py <folder>

five.docx, five.doc: five pages, each showing "Page N"; locked.doc: the same with the open password
"secret"; sheets.xlsx: three sheets, each one page showing "Page N".
"""
import os
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.style.BreakType import PAGE_BEFORE
from com.sun.star.text.ControlCharacter import PARAGRAPH_BREAK


def props(**values):
    result = []
    for name, value in values.items():
        item = PropertyValue()
        item.Name = name
        item.Value = value
        result.append(item)
    return tuple(result)


def main(folder):
    pipe = "korvalen-test-docs-%d" % os.getpid()
    office = subprocess.Popen(
        ["/usr/lib/libreoffice/program/oosplash", "--headless", "--invisible", "--norestore", "--nologo",
         "--nodefault", "-env:UserInstallation=" + uno.systemPathToFileUrl(os.path.join(folder, "profile")),
         "--accept=pipe,name=%s;urp;" % pipe],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + 180
        while True:
            try:
                context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)

        def url(name):
            return uno.systemPathToFileUrl(os.path.join(folder, name))

        text_document = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, props(Hidden=True))
        text = text_document.Text
        cursor = text.createTextCursor()
        for page in range(1, 6):
            if page > 1:
                text.insertControlCharacter(cursor, PARAGRAPH_BREAK, False)
                cursor.BreakType = PAGE_BEFORE
            text.insertString(cursor, "Page %d" % page, False)
        text_document.storeToURL(url("five.docx"), props(FilterName="MS Word 2007 XML"))
        text_document.storeToURL(url("five.doc"), props(FilterName="MS Word 97"))
        text_document.storeToURL(url("locked.doc"), props(FilterName="MS Word 97", Password="secret"))
        text_document.close(True)

        workbook = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, props(Hidden=True))
        sheets = workbook.Sheets
        while sheets.Count < 3:
            sheets.insertNewByName("Sheet%d" % (sheets.Count + 1), sheets.Count)
        # Calc's default footer would print the page number once more.
        for style in workbook.StyleFamilies.getByName("PageStyles").ElementNames:
            page_style = workbook.StyleFamilies.getByName("PageStyles").getByName(style)
            page_style.HeaderIsOn = False
            page_style.FooterIsOn = False
        for index in range(3):
            sheets.getByIndex(index).getCellByPosition(0, 0).String = "Page %d" % (index + 1)
        workbook.storeToURL(url("sheets.xlsx"), props(FilterName="Calc MS Excel 2007 XML"))
        workbook.close(True)
        try:
            desktop.terminate()
        except Exception:
            pass
        office.wait(timeout=60)
    finally:
        if office.poll() is None:
            os.killpg(office.pid, 9)
            office.wait()


if __name__ == "__main__":
    main(sys.argv[1])
