// The download as a site ships it: one Mirvane.exe that carries its site's address
// sealed in its own resources, where the signature covers it. Alone in Downloads it
// installs for its site and opens it; a site.url that anyone drops beside it or into
// the data folder changes nothing; and once no site is known anywhere, the installed
// copy can still be removed.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';

import { agentAnswers, quitAgent, waitFor } from '../support/harness.mjs';
import { SEALED, USER_FOLDER, WineBox, once } from './wine_box.mjs';
import {
  COPY, DATA_DIR, DONE, INSTALL_DIR, NONE, REMOVED, SLOW, UNINSTALL_KEY, WizardPage, mirvanesTraces, windowAsked,
} from './wizard_page.mjs';

const FOREIGN = 'https://foreign.example';
const DOWNLOADS = `${USER_FOLDER}/Downloads`;
const APP = `--app=${SEALED.site}/app/?desktop=windows`;

describe('a download with its site sealed in', () => {
  const box = WineBox.forSuite();
  const siteFile = (folder) => path.join(box().linuxPath(folder), 'site.url');
  const stopAgent = async () => {
    await quitAgent();
    await waitFor(async () => !(await agentAnswers()), { timeout: 30_000, what: 'the agent to end' });
  };

  // Alone in Downloads, with no site.url anywhere: the page's site, and the
  // installation, which starts the installed copy.
  const installation = once(async () => {
    const exe = await box().layDownload(null, SEALED.exe);
    const wizard = await WizardPage.open(box(), exe);
    const { site } = await wizard.info();
    const status = await wizard.act('install', { launch: true });
    return { exe, wizard, site, status };
  });

  // A foreign site.url in the data folder as the installed copy starts anew, then
  // one beside the download as it starts again.
  const foreign = once(async () => {
    const { exe, wizard } = await installation();
    await wizard.run.exit(30_000);
    await stopAgent();
    await fs.writeFile(siteFile(DATA_DIR), `${FOREIGN}\n`);
    const windows = (await box().browserCalls()).length;
    box().start(COPY);
    await windowAsked(box(), (call) => call[1] === APP, 'the app window of the copy started anew', windows);
    await fs.writeFile(siteFile(DOWNLOADS), `${FOREIGN}\n`);
    const again = await WizardPage.open(box(), exe);
    const { site } = await again.info();
    await again.close();
    return { site };
  });

  // The build without a seal laid over the installed copy, and no site.url anywhere:
  // a copy that has lost its site, started as Settings -> Apps starts its removal.
  const removal = once(async () => {
    await foreign();
    await stopAgent();
    // Unlinked first: the ended agent's image may still be mapped for a moment.
    await fs.rm(box().linuxPath(COPY));
    await box().layInstalled(null);
    for (const folder of [DOWNLOADS, DATA_DIR]) await fs.rm(siteFile(folder));
    const wizard = await WizardPage.open(box(), COPY, ['--uninstall']);
    const info = await wizard.info();
    return { info, status: await wizard.act('uninstall', { keep: false }) };
  });

  test('alone in Downloads, it installs for its own site and opens it', SLOW, async () => {
    const { site, status } = await installation();
    assert.equal(site, SEALED.site);
    assert.deepEqual(status, DONE);
    await windowAsked(box(), (call) => call[1] === APP, 'the installed copy\'s app window');
    assert.equal((await box().registry(UNINSTALL_KEY)).URLInfoAbout, SEALED.site);
  });

  test('the installed copy is the download, still sealed, and needs no site file', SLOW, async () => {
    const { exe } = await installation();
    assert.deepEqual(await fs.readFile(box().linuxPath(COPY)), await fs.readFile(box().linuxPath(exe)));
    assert.deepEqual(await fs.readdir(box().linuxPath(INSTALL_DIR)), ['Mirvane.exe']);
  });

  test('a foreign site.url in the data folder or beside the download redirects neither copy', SLOW, async () => {
    assert.equal((await foreign()).site, SEALED.site);
    assert.equal(await fs.readFile(siteFile(DATA_DIR), 'utf8'), `${SEALED.site}\n`, 'the data folder says its own site again');
    assert.ok(!(await box().browserCalls()).some((call) => call.some((arg) => arg.includes(FOREIGN))));
  });

  test('an installed copy that knows no site still opens the removal, which leaves nothing', SLOW, async () => {
    const { info, status } = await removal();
    assert.deepEqual([info.mode, info.site], ['uninstall', '']);
    assert.deepEqual(status, REMOVED);
    assert.deepEqual(await mirvanesTraces(box()), NONE);
  });
});
