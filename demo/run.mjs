// Shows the whole product on this machine: the demo site, a bundle downloaded into a
// temporary home, the setup wizard, the installation into that home's Applications
// folder, and the installed copy as the resident agent that the site's page asks which
// game is being played. Everything lives in one temporary folder that is removed at
// the end; the macOS programs are the project's stand-ins.
//
// With a display, the wizard and the site open in chromium app windows and the demo
// runs until Ctrl-C. Without one, a headless chromium clicks through the wizard and
// reads the site's page, and the demo reports each step and ends.
import path from 'node:path';
import { chromium } from 'playwright-core';

import {
  Sandbox, agentAnswers, appAddress, openSitePage, request, startDemoSite, waitFor, windowAddress,
} from '../tests/support/harness.mjs';

const display = Boolean(process.env.DISPLAY || process.env.WAYLAND_DISPLAY);
const GAME = 'terraria';

function say(text) {
  console.log(`demo: ${text}`);
}

// What a chromium window started by the stand-ins needs to reach the display.
function displayEnv() {
  const names = ['DISPLAY', 'WAYLAND_DISPLAY', 'XAUTHORITY', 'XDG_RUNTIME_DIR'];
  const env = Object.fromEntries(names.filter((name) => process.env[name]).map((name) => [name, process.env[name]]));
  return { ...env, MIRVANE_STANDIN_CHROMIUM: '1' };
}

async function windowWith(box, address) {
  const calls = await waitFor(() => box.windowCalls().filter((call) => windowAddress(call).startsWith(address)).at(-1),
    { timeout: 20_000, what: `an app window on ${address}` });
  return windowAddress(calls);
}

async function currentGame() {
  const answer = await request({ path: '/game', timeout: 2_000 });
  return JSON.parse(answer.body).key;
}

// Clicks through the wizard in a headless chromium and reports each state of its
// progress view once, as the page draws it: the percentage and the status line are
// read together inside the page whenever either changes, and the reading stops with
// the progress view.
async function walkWizard(browser, address) {
  const page = await browser.newPage({ viewport: { width: 880, height: 600 } });
  await page.exposeFunction('reportProgress', (state) => say(`  ${state}`));
  await page.goto(address);
  await page.locator('#go').waitFor();
  say(`the wizard shows "${await page.locator('#h1').textContent()}"; clicking Install`);
  await page.evaluate(() => {
    let last = '';
    new MutationObserver(() => {
      const percent = document.getElementById('pc');
      const status = document.getElementById('st');
      if (!percent || !status) return;
      const state = `${percent.textContent}% ${status.textContent}`;
      if (state !== last) window.reportProgress((last = state));
    }).observe(document.getElementById('card'), { subtree: true, childList: true, characterData: true });
  });
  await page.click('#go');
  await page.locator('#la').waitFor({ timeout: 30_000 });
  say('installed; the wizard starts the installed copy and ends');
}

async function showSitePage(browser, address) {
  const page = await browser.newPage();
  await openSitePage(page, address);
  const text = await waitFor(async () => {
    const game = await page.locator('#game').textContent();
    return game === GAME && game;
  }, { timeout: 30_000, interval: 500, what: `the site's page to show ${GAME}` });
  say(`the site's app page (${address}) shows: now playing ${text}`);
}

async function main() {
  if (await agentAnswers()) throw new Error('an agent already answers on 127.0.0.1:47219; end it first');
  const { server, address: site } = await startDemoSite();
  const box = await Sandbox.create();
  const finish = async () => {
    await box.cleanup();
    server.kill();
  };
  process.once('SIGINT', () => finish().then(() => process.exit(0)));
  try {
    say(`the demo site runs at ${site}; a temporary home is at ${box.home}`);
    await box.installBrowser('Google Chrome');
    const { exe } = await box.layBundle({ site: `${site}\n` });
    await box.startGame(GAME);
    say(`starting ${path.relative(box.root, exe)}, as a user would after a download`);
    await box.start(exe, [], { env: display ? displayEnv() : {} });
    const wizard = await windowWith(box, 'http://127.0.0.1:');
    say(`the setup wizard is at ${wizard}`);

    if (display) {
      say('it is open in a chromium window: click Install; the site opens when it is done. Ctrl-C ends the demo.');
      await waitFor(agentAnswers, { timeout: 600_000, interval: 500, what: 'the installed copy to answer' });
      say(`the installed copy is the resident agent; it reports the game "${await currentGame()}"`);
      await new Promise(() => {});
    }

    const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
    try {
      await walkWizard(browser, wizard);
      await waitFor(agentAnswers, { timeout: 20_000, what: 'the installed copy to answer on 127.0.0.1:47219' });
      say(`the installed copy in ${path.relative(box.root, box.applications)} is the resident agent on 127.0.0.1:47219`);
      await showSitePage(browser, await windowWith(box, appAddress(site)));
    } finally {
      await browser.close();
    }
    say('done; everything it made is removed again');
  } finally {
    await finish();
  }
}

main().catch((error) => {
  console.error(`demo: ${error.message}`);
  process.exit(1);
});
