"""The labels of every dialog show whole in its window picture: the resource
compiler measures each control's text in the pictures' font at the place the
picture gives it (cvrc --labels) and lists those it would cut off; the
dialogs that take their labels from the message catalogue when they open are
measured as they show them (the dialog action "labels")."""

import os
import subprocess

import harness

LOAD_TEXT = ("Die Corvane 2024 Programmerweiterungsdatei (cvacaddb.arx) wird nicht automatisch, sondern nur "
             "beim Starten von Corvane 2024 geladen.")
SOURCE = os.environ.get("CORVANE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))


def resource_scripts():
    """The resource scripts of the source tree (what git tracks, else every
    .rc outside build trees)."""
    listed = subprocess.run(["git", "-C", SOURCE, "ls-files", "*.rc"], capture_output=True, text=True)
    if listed.returncode == 0 and listed.stdout.strip():
        return [os.path.join(SOURCE, name) for name in listed.stdout.split()]
    found = []
    for folder, subfolders, files in os.walk(SOURCE):
        subfolders[:] = [d for d in subfolders if not d.startswith((".", "build"))]
        found += [os.path.join(folder, f) for f in files if f.endswith(".rc")]
    return sorted(found)


class DialogLabels(harness.E2ETest):
    prefix = "cv-e2e-dialog-labels-"

    def labels(self, paths):
        return subprocess.run([harness.program("cvrc"), "--labels"] + paths, capture_output=True, text=True,
                              timeout=harness.TIMEOUT)

    def test_every_label_of_every_dialog_fits_its_control(self):
        scripts = resource_scripts()
        self.assertIn(os.path.join(SOURCE, "Q9Z4ui", "Q9Z4ui.rc"), scripts)
        r = self.labels(scripts)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))

    def test_the_catalogue_texts_fit_the_dialogs_that_show_them(self):
        # Each dialog of the settings, opened as the user opens it, reports
        # the labels its picture cuts off with the texts it shows.
        script = self.script("labels.scr", [
            "CVPROPSETTINGS", "labels", "cancel",
            "CVOPTIONS", "labels",
            "press 1057", "labels", "cancel",  # input keys
            "press 1055", "labels", "cancel",  # coordinate table
            "press 1053", "labels", "cancel",  # automatic loading
            "press 1060", "labels", "cancel",  # Inventor import
            "press 1054", "labels",  # group attributes, and a new attribute's dialog
            "rclick 1028", "choose 1029", "labels", "cancel", "cancel",
            "cancel",
            "",
        ])
        r = self.cvhost(["--load", "cvacaddb24", "--script", script])
        self.assertRan(r)
        reports = [line for line in r.stdout.splitlines() if line.startswith("Labels cut off:")]
        self.assertEqual(len(reports), 8, r.stdout)
        self.assertEqual(set(reports), {"Labels cut off: none"}, r.stdout)
        # The catalogue's texts were there to be measured.
        for text in ("Abbrechen", "Anzahl Elemente für Echo beim Verschieben:", "Unsichtbar"):
            self.assertIn(text, r.stdout)
        self.assertNotIn('"!', r.stdout)

    def test_a_label_wider_than_its_control_is_named(self):
        script = self.write("narrow.rc", "\n".join([
            "100 DIALOGEX 0, 0, 200, 100",
            'FONT 9, "Arial"',
            "BEGIN",
            '    RADIOBUTTON     "Betriebssystem-Kommando",1005,20,155,70,10',
            '    AUTOCHECKBOX    "Kurz",1006,20,170,70,10',
            '    PUSHBUTTON      "Grafik bearbeiten",1013,90,25,40,29,BS_MULTILINE',
            '    PUSHBUTTON      "Grafik\\nbearbeiten",1012,140,25,44,29,BS_MULTILINE',
            '    GROUPBOX        "Beschreibung mit einem langen Titel",1042,5,5,60,30',
            # A placeholder is measured without the mark that never shows.
            '    AUTOCHECKBOX    "!Layer",1010,15,40,35,10',
            # A multiline label wraps beside its box: two lines fit a control
            # two lines high, not one a line high.
            '    AUTOCHECKBOX    "Nur Ordner anzeigen, die Tarvix- oder DWG-Dateien beinhalten",1007,12,62,220,20,'
            'BS_MULTILINE',
            '    AUTOCHECKBOX    "Erkennung von Tarvix-Dateien durch Endung",1008,12,86,150,10,BS_MULTILINE',
            # A static text two lines high or more wraps; its lines must fit its height.
            '    LTEXT           "' + LOAD_TEXT + '",1020,25,95,245,30',
            '    LTEXT           "' + LOAD_TEXT + '",1021,25,130,245,20',
            "END",
        ]))
        r = self.labels([script])
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        named = [line.split("control ")[1].split(":")[0] for line in r.stdout.splitlines()]
        self.assertEqual(named, ['1005 "Betriebssystem-Kommando"', '1013 "bearbeiten"',
                                 '1042 "Beschreibung mit einem langen Titel"',
                                 '1008 "Erkennung von Tarvix-Dateien durch Endung"', '1021 "' + LOAD_TEXT + '"'],
                         r.stdout)


if __name__ == "__main__":
    harness.main()
