// The real Mirvane.exe's wizard under Wine, as a Windows user meets it: the download
// in the Downloads folder of a copy of the prepared prefix (tests/windows/wine_box.mjs),
// its address read from what the stand-in browser recorded. One prefix serves a whole
// test file, whose wizards run one after the other: every Wine start costs seconds.
import fs from 'node:fs/promises';
import path from 'node:path';

import { SITE, waitFor, windowAddress } from '../../support/harness.mjs';
import { INSTALL_FOLDER, WineBox } from '../../windows/wine_box.mjs';

export class WineWizards {
  // hooks: what gives `after` (a test, or node:test itself for the whole file).
  static async open(hooks) {
    const box = await WineBox.forTest(hooks);
    return new WineWizards(box, await box.layDownload(SITE));
  }

  constructor(box, download) {
    this.box = box;
    this.download = download;
  }

  /** A copy where the installation puts it, which the wizard then finds. */
  layInstalled() {
    return this.box.layInstalled(SITE);
  }

  /** No copy installed any more. */
  removeInstalled() {
    return fs.rm(path.join(this.box.users, INSTALL_FOLDER), { recursive: true, force: true });
  }

  /** Starts the download with args; gives the wizard page's address and its stop. */
  async start(args = []) {
    const before = (await this.box.browserCalls()).length;
    const run = this.box.start(this.download, args);
    const address = await waitFor(async () => {
      const found = (await this.box.browserCalls()).slice(before).map(windowAddress).find(Boolean);
      if (!found && !run.running) throw new Error('Mirvane.exe ended without opening its wizard');
      return found;
    }, { timeout: 60_000, interval: 200, what: 'the wizard to open its window' });
    return {
      address,
      async stop() {
        if (run.running) run.child.kill('SIGKILL');
        await run.exit(10_000);
      },
    };
  }
}
