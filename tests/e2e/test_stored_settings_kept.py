"""A stored setting the suite's reader refuses (the group editor palette's
base folder longer than its buffer, a number stored as text; a menu panel's
place in an application profile stored as text) is used as its default; the
suite must leave the stored value as it is, not write the default over it,
with the suite as scripts/run loads it, across sessions."""

import fcntl
import os
import re

import harness
from harness import suite_modules

GED = r"HKEY_CURRENT_USER\Software\Wexmoor Software Entwicklungs GmbH\Q9Z4\5.30\GED"
PROFILE = r"HKEY_CURRENT_USER\Software\Wexmoor Software Entwicklungs GmbH\Q9Z4\5.30\AppMgr\Corvane 2024"
LONG_FOLDER = "D:\\\\" + "Projekte\\\\" * 30  # 301 characters: more than the 259 the palette takes


class StoredSettingsKept(harness.E2ETest):
    prefix = "cv-e2e-settings-kept-"

    def session(self):
        r = self.cvhost(suite_modules() + ["--script", self.write("empty.scr", "")])
        self.assertRan(r)
        return r

    def set_values(self, values):
        """Replaces values in the hive (under the registry's lock): {(key, name): data as stored}."""
        hive = os.path.join(self.root, "registry", "HKCU.reg")
        with open(os.path.join(self.root, "registry", ".lock"), "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            with open(hive, encoding="utf-8") as f:
                text = f.read()
            for (key, name), data in values.items():
                head = "[%s]\n" % key
                self.assertIn(head, text)
                at = text.index(head) + len(head)
                end = text.find("\n[", at)
                end = len(text) if end < 0 else end
                body = re.sub(r'^"%s"=.*$' % name, lambda _: '"%s"=%s' % (name, data), text[at:end],
                              flags=re.M)
                self.assertNotEqual(body, text[at:end], name)
                text = text[:at] + body + text[end:]
            with open(hive, "w", encoding="utf-8") as f:
                f.write(text)

    def stored(self, key, name):
        text = self.registry("HKCU")
        at = text.index("[%s]\n" % key)
        end = text.find("\n[", at + 1)
        found = re.search(r'^"%s"=(.*)$' % name, text[at:end if end > 0 else len(text)], flags=re.M)
        return found.group(1) if found else None

    def test_refused_settings_stay_as_stored_through_the_palettes_save(self):
        self.session()  # a first start: the palette stored its defaults
        self.assertEqual(self.stored(GED + r"\Files", "BaseFolder"), '"C:\\\\"')
        refused = {(GED + r"\Files", "BaseFolder"): '"%s"' % LONG_FOLDER,
                   (GED + r"\Groups", "AutoSelect"): '"0"'}
        self.set_values(refused)
        for _ in range(2):
            self.session()
            for (key, name), data in refused.items():
                self.assertEqual(self.stored(key, name), data, name)
        # The values it took are written as before.
        self.assertEqual(self.stored(GED + r"\Groups", "ZoomFrame"), "dword:0000000a")

    def test_a_panel_place_stored_as_text_stays_through_the_next_session(self):
        self.session()  # a first start: the panels' places of the profile are filled in
        self.assertEqual(self.stored(PROFILE, "MainMenuX"), "dword:00000000")
        self.set_values({(PROFILE, "MainMenuX"): '"120"'})
        self.session()
        self.assertEqual(self.stored(PROFILE, "MainMenuX"), '"120"')
        self.assertEqual(self.stored(PROFILE, "MainMenuY"), "dword:00000000")


if __name__ == "__main__":
    harness.main()
