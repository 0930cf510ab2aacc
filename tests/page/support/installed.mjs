// An earlier installation in a test's home, laid out the way the installation leaves
// it: a bundle in the home's Applications folder, prefs.json, and the LaunchAgent when
// start at login was chosen.
import fs from 'node:fs/promises';
import path from 'node:path';

import { NOBODY, chownTree, dropsPrivileges } from '../../support/harness.mjs';
import { OLDER_VERSION } from '../../support/version.mjs';

export const BUNDLE_ID = 'app.mirvane.desktop';

// Options: version of the installed copy, id its bundle identifier, autostart and
// games the stored choices, removable to hand it all to the program's user so that
// the removal may take it away.
export function installed({ version = OLDER_VERSION, id = BUNDLE_ID, autostart = false, games = true, removable = false } = {}) {
  return async (home) => {
    const bundle = path.join(home, 'Applications', 'Mirvane.app');
    await fs.mkdir(path.join(bundle, 'Contents', 'MacOS'), { recursive: true });
    await fs.writeFile(path.join(bundle, 'Contents', 'Info.plist'),
      `<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>${id}</string>`
      + `<key>CFBundleShortVersionString</key><string>${version}</string></dict></plist>\n`);
    const data = path.join(home, 'Library', 'Application Support', 'Mirvane');
    await fs.mkdir(data, { recursive: true });
    await fs.writeFile(path.join(data, 'prefs.json'), JSON.stringify({ games, autostart }));
    if (autostart) {
      const agents = path.join(home, 'Library', 'LaunchAgents');
      await fs.mkdir(agents, { recursive: true });
      await fs.writeFile(path.join(agents, `${BUNDLE_ID}.plist`), '<plist/>');
    }
    if (removable && dropsPrivileges) await chownTree(home, NOBODY);
  };
}
