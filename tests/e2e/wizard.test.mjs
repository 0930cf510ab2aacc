// The setup wizard of the real binary, started from a bundle in a Downloads folder:
// its window, an installation that launches the installed copy, and the watchdog.
// When the tests run as root the binary runs as nobody, so its try of the machine's
// /Applications fails and the copy lands in the home Applications folder.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import {
  SITE, Sandbox, appAddress, processesMatching, request, sleep, waitFor, windowAddress, windowCall,
} from '../support/harness.mjs';

const WIZARD_ADDRESS = /^http:\/\/127\.0\.0\.1:(\d+)\/\?t=([0-9a-f]{32})&mode=install$/;
const NEW_JOB = '{"step":"","pct":0,"done":false,"error":""}';

// Starts the wizard from Downloads/Mirvane.app and waits for its window request.
async function startWizard(t, { env } = {}) {
  const box = await Sandbox.forTest(t);
  const chrome = await box.installBrowser();
  const { bundle, exe } = await box.layBundle({ site: `${SITE}\n` });
  const wizard = await box.start(exe, [], { env });
  const [call] = await box.waitForWindows(1);
  const [, port, token] = WIZARD_ADDRESS.exec(windowAddress(call)) ?? [];
  return { box, chrome, bundle, wizard, call, port: Number(port), token };
}

function launchAgentPlist(bundle) {
  return '<?xml version="1.0" encoding="UTF-8"?>\n'
    + '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
    + '<plist version="1.0"><dict><key>Label</key><string>app.mirvane.desktop</string>'
    + '<key>ProgramArguments</key><array><string>/usr/bin/open</string><string>-a</string>'
    + `<string>${bundle}</string><string>--args</string><string>--autostart</string></array>`
    + '<key>RunAtLoad</key><true/>'
    + '<key>AssociatedBundleIdentifiers</key><array><string>app.mirvane.desktop</string></array>'
    + '</dict></plist>\n';
}

test('the wizard page opens in an 880 by 600 window with a profile in TMPDIR', { timeout: 60_000 }, async (t) => {
  const { box, chrome, call, port, token } = await startWizard(t, { env: { MIRVANE_STANDIN_LANGUAGES: 'tr-TR,en-US' } });

  assert.match(windowAddress(call), WIZARD_ADDRESS);
  assert.deepEqual(call, windowCall(chrome, windowAddress(call), box.wizardProfileDir, ['--window-size=880,600']));

  const answer = await request({ port, path: `/api/info?t=${token}` });
  assert.equal(answer.status, 200);
  const { mode, platform, site, dir, installed, lang } = JSON.parse(answer.body);
  assert.deepEqual({ mode, platform, site, dir, installed, lang },
    { mode: 'install', platform: 'mac', site: SITE, dir: '/Applications', installed: false, lang: 'tr' });
  assert.deepEqual(box.calls('defaults').at(-1), ['defaults', 'read', '-g', 'AppleLanguages']);
});

test('an install with the launch option starts the installed copy and ends the wizard', { timeout: 90_000 }, async (t) => {
  const { box, bundle, wizard, port, token } = await startWizard(t);
  const installed = path.join(box.applications, 'Mirvane.app');
  await waitFor(async () => await box.readFile(path.join(box.wizardProfileDir, 'Default', 'Preferences')) !== undefined,
    { what: "the wizard's window to make its profile" });

  const reply = await request({
    port,
    method: 'POST',
    path: `/api/do?t=${token}`,
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ action: 'install', opts: { launch: true, games: false, autostart: true } }),
  });
  assert.deepEqual([reply.status, reply.body.toString()], [200, '{"ok":1}']);
  const { code } = await wizard.exit(30_000);
  assert.equal(code, 0);

  const calls = box.calls().map((call) => JSON.stringify(call));
  const order = [
    ['ditto', bundle, '/Applications/Mirvane.app'],
    ['ditto', bundle, installed],
    ['xattr', '-dr', 'com.apple.quarantine', installed],
    ['open', '-n', installed],
  ].map((call) => calls.indexOf(JSON.stringify(call)));
  assert.ok(order.every((at, i) => at >= 0 && (i === 0 || at > order[i - 1])), `calls in order: ${calls.join('\n')}`);

  assert.notEqual(await box.readFile(path.join(installed, 'Contents', 'MacOS', 'Mirvane')), undefined);
  assert.equal(await box.readFile(path.join(box.dataDir, 'site.url')), `${SITE}\n`);
  assert.equal(await box.readFile(path.join(box.dataDir, 'prefs.json')),
    '{\n  "games": false,\n  "autostart": true,\n  "last_check": 0,\n  "lang": ""\n}');
  assert.equal(await box.readFile(path.join(box.home, 'Library', 'LaunchAgents', 'app.mirvane.desktop.plist')),
    launchAgentPlist(installed));

  // The installed copy runs its own launch flow and opens the site's app.
  const windows = await box.waitForWindows(2);
  assert.equal(windowAddress(windows[1]), appAddress(SITE));
  assert.ok(windows[1].includes(`--user-data-dir=${box.profileDir}`));

  // The wizard's window, a browser that `open` started and left, went with the wizard;
  // the site's window runs.
  await waitFor(() => processesMatching(box.profileDir).length === 1, { what: "the site's window" });
  await waitFor(() => processesMatching(box.wizardProfileDir).length === 0,
    { timeout: 3_000, what: "the wizard's window to end" });
  // And its profile after it: the wizard ended once its window had.
  await assert.rejects(fs.stat(box.wizardProfileDir), { code: 'ENOENT' });
});

test('one wizard at a time: a second download, started with the first or while it shows, ends at once',
  { timeout: 90_000 }, async (t) => {
    const box = await Sandbox.forTest(t);
    await box.installBrowser();
    const { exe } = await box.layBundle({ site: `${SITE}\n` });
    const together = await Promise.all([box.start(exe), box.start(exe)]);
    const [call] = await box.waitForWindows(1);
    const [, port, token] = WIZARD_ADDRESS.exec(windowAddress(call)) ?? [];
    const ended = await Promise.race(together.map((run) => run.ended));
    assert.deepEqual(ended, { code: 0, signal: null });
    const first = together.find((run) => run.running);
    assert.ok(first, 'the wizard that opened its window runs');

    const later = await box.start(exe);
    assert.deepEqual(await later.exit(10_000), { code: 0, signal: null });
    assert.equal(box.windowCalls().length, 1);
    assert.equal(processesMatching(box.wizardProfileDir).length, 1);

    // The one that runs still answers, and ends as ever.
    const info = await request({ port: Number(port), path: `/api/info?t=${token}` });
    assert.equal(info.status, 200);
    await request({
      port: Number(port),
      method: 'POST',
      path: `/api/do?t=${token}`,
      headers: { 'Content-Type': 'application/json' },
      body: '{"action":"close"}',
    });
    assert.deepEqual(await first.exit(15_000), { code: 0, signal: null });
    assert.equal(processesMatching(box.wizardProfileDir).length, 0);
  });

test('the wizard lives while the page calls and ends 30 s after it falls silent', { timeout: 120_000 }, async (t) => {
  const { box, wizard, port, token } = await startWizard(t);

  const heartbeatUntil = Date.now() + 36_000;
  let lastBeat;
  while (Date.now() < heartbeatUntil) {
    const status = await request({ port, path: `/api/status?t=${token}` });
    lastBeat = Date.now();
    assert.deepEqual([status.status, status.body.toString()], [200, NEW_JOB]);
    await sleep(2_000);
  }
  assert.ok(wizard.running, 'the heartbeat keeps the wizard alive past 30 s');

  // Requests with a wrong token are no heartbeat.
  while (wizard.running && Date.now() - lastBeat < 45_000) {
    await request({ port, path: `/api/status?t=${token.toUpperCase()}`, timeout: 1_000 }).catch(() => null);
    await sleep(2_000);
  }
  const { code } = await wizard.exit(5_000);
  const seconds = (Date.now() - lastBeat) / 1000;

  assert.equal(code, 0);
  assert.ok(seconds >= 29, `ended ${seconds} s after the last heartbeat`);
  // Its window, which would show a page with nothing behind it, went first.
  assert.deepEqual(processesMatching(box.wizardProfileDir), []);
  await assert.rejects(fs.stat(box.wizardProfileDir), { code: 'ENOENT' });
});
