// Invite links as launchers other than browsers hand them over on Windows: through the
// shell (ShellExecuteExW, as a `start` command, a chat client or an Office hyperlink
// does), which fills the link's raw text into the protocol's command `"<copy>" "%1"`.
// A quote in the link splits it into several arguments; the link in first place is
// the only input, so each case opens one app window at the link's address, never the
// removal page and never an agent without a window.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';

import { SITE, agentAnswers, waitFor } from '../support/harness.mjs';
import { WineBox, windowsPath } from './wine_box.mjs';

const SHELL_OPEN = path.join(process.env.MIRVANE_WINDOWS_BUILD ?? '', 'tests/windows/shell_open.exe');
const APP = `${SITE}/app/?desktop=windows`;
const invite = (code) => `${SITE}/i/${code}`;

const cases = [
  { name: 'a quote then --uninstall', link: 'mirvane://invite/AB12" --uninstall "', address: invite('AB12') },
  { name: 'a quote then --autostart', link: 'mirvane://invite/AB12" --autostart "x', address: invite('AB12') },
  { name: 'two links in one', link: 'mirvane://invite/first" "mirvane://invite/second', address: invite('first') },
  { name: 'an upper-case scheme', link: 'MIRVANE://invite/AB12" --uninstall "', address: APP },
  // Wine's shell refuses a link of some hundreds of characters: this one reaches the
  // copy as the protocol's command line would carry it.
  { name: '30,000 characters', link: `mirvane://invite/${'c'.repeat(30_000 - 17)}`, address: invite('c'.repeat(64)),
    direct: true },
];

// The protocol as the installation registers it, for the installed copy. Wine's shell
// looks protocols up in the machine's classes, where Windows merges the user's.
async function registerProtocol(box, copy) {
  for (const root of ['HKCU\\Software\\Classes', 'HKLM\\Software\\Classes']) {
    await box.reg(['add', `${root}\\mirvane`, '/ve', '/d', 'URL:Mirvane', '/f']);
    await box.reg(['add', `${root}\\mirvane`, '/v', 'URL Protocol', '/d', '', '/f']);
    await box.reg(['add', `${root}\\mirvane\\shell\\open\\command`, '/ve', '/d', `"${copy}" "%1"`, '/f']);
  }
}

for (const { name, link, address, direct } of cases) {
  test(`a link ${direct ? 'on the command line' : 'through the shell'}: ${name}`, { timeout: 180_000 }, async (t) => {
    const box = await WineBox.forTest(t);
    const copy = await box.layInstalled(SITE);
    await registerProtocol(box, copy);
    if (direct) {
      box.start(copy, [link]);
    } else {
      const opener = box.start(windowsPath(SHELL_OPEN), [link]);
      assert.equal((await opener.exit(60_000)).code, 0, 'the shell started the protocol command');
    }
    await waitFor(async () => (await box.browserCalls()).length > 0, { timeout: 60_000, what: 'a window' });
    await waitFor(agentAnswers, { timeout: 60_000, what: 'the agent, which the window keeps' });
    const calls = await box.browserCalls();
    assert.deepEqual(calls.map((call) => call[1]), [`--app=${address}`]);
  });
}
