"""Office bridge: drives one LibreOffice process over UNO for the office document paths.

Started by the program without a shell as
    python3 -I korvalen-office-bridge.py <pipe name> <connect deadline in seconds>
after it has started LibreOffice with "--accept=pipe,name=<pipe name>;urp;". It connects, writes one
line {"ready": true} (or {"ok": false, ...} when it cannot), then answers one JSON request per line on
stdin with one JSON line on stdout:

    {"op": "export", "path": ..., "password": ... or null, "pdf": ..., "kind": "word" | "excel"}
        -> {"ok": true}
    {"op": "quit"} -> {"ok": true}, then ends LibreOffice and itself

A failure is {"ok": false, "error": "office" | "bridge", "message": ...}: "office" when LibreOffice
reported it (a wrong password, a damaged file), "bridge" for everything around it.
"""

import json
import sys
import time

import uno
from com.sun.star.beans import PropertyValue

# com.sun.star.document.MacroExecMode.NEVER_EXECUTE and UpdateDocMode.NO_UPDATE: documents from the web
# run no code and fetch no links.
NEVER_EXECUTE = 0
NO_UPDATE = 0

# The run's own profile turns every macro off as well: a second lock behind each load's MacroExecutionMode,
# which holds for every document of the run whatever its load asked. Level 3 ("very high") would run only
# signed macros from trusted places, of which the throw-away profile has none.
SCRIPTING_SETTINGS = "/org.openoffice.Office.Common/Security/Scripting"
MACRO_SECURITY_VERY_HIGH = 3

PLAIN_TEXT_FILTERS = {"Text", "Text (encoded)", "Text - txt - csv (StarCalc)"}
PDF_FILTERS = {"word": "writer_pdf_Export", "excel": "calc_pdf_Export"}


def properties(**values):
    result = []
    for name, value in values.items():
        item = PropertyValue()
        item.Name = name
        item.Value = value
        result.append(item)
    return tuple(result)


def reply(message):
    sys.stdout.write(json.dumps(message) + "\n")
    sys.stdout.flush()


def connect(pipe_name, deadline):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    url = "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe_name
    while True:
        try:
            context = resolver.resolve(url)
            desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
            return context, desktop
        except Exception:  # NoConnectException until LibreOffice listens
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


def disable_macros(context):
    provider = context.ServiceManager.createInstanceWithContext(
        "com.sun.star.configuration.ConfigurationProvider", context)
    settings = provider.createInstanceWithArguments("com.sun.star.configuration.ConfigurationUpdateAccess",
                                                    properties(nodepath=SCRIPTING_SETTINGS))
    settings.setPropertyValue("DisableMacrosExecution", True)
    settings.setPropertyValue("MacroSecurityLevel", MACRO_SECURITY_VERY_HIGH)
    settings.commitChanges()


def office_message(error):
    """LibreOffice's own text for an error, with its type when the text is empty."""
    message = getattr(error, "Message", "") or str(error)
    kind = type(error).__name__
    return message.strip() or ("LibreOffice raised %s" % kind)


def export(desktop, request):
    url = uno.systemPathToFileUrl(request["path"])
    load = dict(Hidden=True, ReadOnly=True, MacroExecutionMode=NEVER_EXECUTE, UpdateDocMode=NO_UPDATE)
    if request.get("password") is not None:
        load["Password"] = request["password"]
    try:
        document = desktop.loadComponentFromURL(url, "_blank", 0, properties(**load))
    except Exception as error:
        return {"ok": False, "error": "office", "message": office_message(error)}
    if document is None:
        # Older formats report a wrong password or an unreadable file by loading nothing.
        return {"ok": False, "error": "office",
                "message": "The document could not be opened: the password is wrong or the file is damaged"}
    try:
        # Anything unreadable is otherwise taken for plain text and "opens" as pages of noise.
        loaded_with = {item.Name: item.Value for item in document.getArgs()}.get("FilterName", "")
        if loaded_with in PLAIN_TEXT_FILTERS:
            return {"ok": False, "error": "office",
                    "message": "General input/output error: the file is not a document of a known format"}
        if request["kind"] == "word" and not document.supportsService("com.sun.star.text.TextDocument"):
            return {"ok": False, "error": "office", "message": "The file is not a word processing document"}
        if request["kind"] == "excel" and not document.supportsService(
                "com.sun.star.sheet.SpreadsheetDocument"):
            return {"ok": False, "error": "office", "message": "The file is not a spreadsheet"}
        target = uno.systemPathToFileUrl(request["pdf"])
        document.storeToURL(target, properties(FilterName=PDF_FILTERS[request["kind"]]))
        return {"ok": True}
    except Exception as error:
        return {"ok": False, "error": "office", "message": office_message(error)}
    finally:
        try:
            document.close(True)
        except Exception:
            pass


def main():
    pipe_name = sys.argv[1]
    deadline = time.monotonic() + float(sys.argv[2])
    try:
        context, desktop = connect(pipe_name, deadline)
    except Exception as error:
        reply({"ok": False, "error": "bridge",
               "message": "LibreOffice did not accept a connection: %s" % office_message(error)})
        return 1
    try:
        disable_macros(context)
    except Exception as error:
        # A suite whose macros cannot be turned off opens no document.
        reply({"ok": False, "error": "bridge",
               "message": "LibreOffice's macros could not be turned off: %s" % office_message(error)})
        return 1
    reply({"ready": True})
    for line in sys.stdin:
        try:
            request = json.loads(line)
            op = request.get("op")
            if op == "export":
                reply(export(desktop, request))
            elif op == "quit":
                reply({"ok": True})
                try:
                    desktop.terminate()
                except Exception:
                    pass  # the bridge goes down with LibreOffice
                return 0
            else:
                reply({"ok": False, "error": "bridge", "message": "unknown request %r" % op})
        except Exception as error:
            reply({"ok": False, "error": "bridge", "message": office_message(error)})
    return 0


if __name__ == "__main__":
    sys.exit(main())
