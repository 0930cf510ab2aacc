// The real Mirvane.exe under Wine with the app running: the removal ends the windows
// on the app's profile however they behave, and leaves every other browser alone; an
// update leaves a running agent running, and repairs leave one app window. The
// stand-in browser plays the browsers Windows has: one with a hidden window of its
// own, one that ignores a request to close.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import { describe, test } from 'node:test';

import { SITE, agentAnswers, waitFor } from '../support/harness.mjs';
import { BROWSER, PROFILE, USER_FOLDER, WineBox, once } from './wine_box.mjs';
import { COPY, DONE, NONE, REMOVED, SLOW, W, WIZARD_ADDRESS, WizardPage, mirvanesTraces } from './wizard_page.mjs';

const onProfile = (profile) => (call) => call.includes(`--user-data-dir=${profile}`);

/** The app windows open now: the browsers running on the app's profile, however the others ended. */
async function appWindowsOpen(box) {
  return (await box.browsersAlive()).filter((profile) => profile === PROFILE).length;
}

describe('the removal ends the browsers on the app\'s profile, and only those', () => {
  const box = WineBox.forSuite();
  const other = `${USER_FOLDER}/AppData/Local/Other/Profile`;

  // Three browsers of the user's, each told apart by its address: two on the app's
  // profile, one on another; then the removal, from a download.
  const removal = once(async () => {
    await fs.mkdir(box().linuxPath(PROFILE), { recursive: true });
    const browser = (name, profile, env) => ({
      name,
      run: box().start(W(BROWSER), [`--user-data-dir=${profile}`, `--app=${SITE}/${name}`], { env }),
    });
    const browsers = [
      browser('hidden-window', PROFILE, { MIRVANE_STANDIN_HIDDEN_WINDOW: '1' }),
      browser('ignores-close', PROFILE, { MIRVANE_STANDIN_CLOSE: 'ignore' }),
      browser('other-profile', other, {}),
    ];
    await waitFor(async () => (await box().browserCalls()).length === browsers.length,
      { timeout: 60_000, what: 'the three browsers' });
    const wizard = await WizardPage.open(box(), await box().layDownload(SITE), ['--uninstall']);
    const status = await wizard.act('uninstall', { keep: false });
    const closes = await box().browserCloses();
    return { wizard, status, closes, byName: Object.fromEntries(browsers.map((b) => [b.name, b.run])) };
  });

  const closesOf = (closes, name) => closes.filter((close) => close.includes(`--app=${SITE}/${name}`)).map((close) => close[0]);

  test('it ends done and leaves nothing of Mirvane\'s', SLOW, async () => {
    const { status } = await removal();
    assert.deepEqual(status, REMOVED);
    assert.deepEqual(await mirvanesTraces(box()), NONE);
  });

  test('a browser with a hidden window is asked at its shown window alone, and closes', SLOW, async () => {
    const { closes, byName } = await removal();
    assert.deepEqual(closesOf(closes, 'hidden-window'), ['window']);
    assert.equal((await byName['hidden-window'].exit(30_000)).code, 0);
  });

  test('a browser that ignores the request is ended once the wait is over', SLOW, async () => {
    const { closes, byName } = await removal();
    assert.deepEqual(closesOf(closes, 'ignores-close'), ['ignored']);
    assert.notEqual((await byName['ignores-close'].exit(30_000)).code, 0, 'ended by force');
  });

  test('a browser on another profile, and the wizard\'s own window, are never touched', SLOW, async () => {
    const { closes, byName } = await removal();
    assert.deepEqual(closesOf(closes, 'other-profile'), []);
    assert.equal(byName['other-profile'].running, true);
    assert.ok(!closes.some((close) => WIZARD_ADDRESS.test(close[1])), "the wizard's window stays");
  });
});

describe('an update and repairs while the app runs', () => {
  const box = WineBox.forSuite();

  async function install(launch) {
    const wizard = await WizardPage.open(box(), await box().layDownload(SITE));
    const status = await wizard.act('install', { ...(await wizard.info()).stored, launch });
    return { wizard, status };
  }

  // An installed copy running as the agent, with its window.
  const running = once(async () => {
    const { wizard, status } = await install(false);
    assert.deepEqual(status, DONE);
    await wizard.close();
    const agent = box().start(COPY);
    await waitFor(agentAnswers, { timeout: 60_000, what: 'the installed agent' });
    await waitFor(async () => (await appWindowsOpen(box())) === 1, { timeout: 30_000, what: 'the app window' });
    return agent;
  });

  // The update with "Open after installing" off.
  const update = once(async () => {
    const agent = await running();
    const { wizard, status } = await install(false);
    await waitFor(agentAnswers, { timeout: 60_000, what: 'the agent after the update' });
    return { agent, wizard, status };
  });

  test('an update with launch off ends the old agent and its window, and the agent runs after', SLOW, async () => {
    const { agent, status } = await update();
    assert.deepEqual(status, DONE);
    assert.equal((await agent.exit(30_000)).code, 0, 'the old agent quit for the update');
    assert.equal(await agentAnswers(), true, 'the page keeps /game');
    assert.equal(await appWindowsOpen(box()), 0, 'resident, as at sign-in: no window');
  });

  test('five repairs with launch on leave one app window', { timeout: 900_000 }, async () => {
    const { wizard } = await update();
    await wizard.close();
    for (let repair = 1; repair <= 5; repair += 1) {
      const calls = (await box().browserCalls()).filter(onProfile(PROFILE)).length;
      const { wizard: repairing, status } = await install(true);
      assert.deepEqual(status, DONE, `repair ${repair}`);
      assert.equal((await repairing.run.exit(30_000)).code, 0, 'the wizard ends with the launch');
      await waitFor(async () => (await box().browserCalls()).filter(onProfile(PROFILE)).length > calls,
        { timeout: 60_000, what: `the window of repair ${repair}` });
      await waitFor(agentAnswers, { timeout: 60_000, what: `the agent of repair ${repair}` });
    }
    assert.equal(await appWindowsOpen(box()), 1, JSON.stringify(await box().standinLines()));
  });
});
