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
  Sandbox, agentAnswers, appAddress, startDemoSite, waitFor,
} from '../tests/support/harness.mjs';
import { currentGame, say, showSitePage, walkWizard, windowWith } from './steps.mjs';

const display = Boolean(process.env.DISPLAY || process.env.WAYLAND_DISPLAY);
const GAME = 'terraria';

// What a chromium window started by the stand-ins needs to reach the display.
function displayEnv() {
  const names = ['DISPLAY', 'WAYLAND_DISPLAY', 'XAUTHORITY', 'XDG_RUNTIME_DIR'];
  const env = Object.fromEntries(names.filter((name) => process.env[name]).map((name) => [name, process.env[name]]));
  return { ...env, MIRVANE_STANDIN_CHROMIUM: '1' };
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
    const wizard = await windowWith(() => box.windowCalls(), 'http://127.0.0.1:');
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
      await showSitePage(browser, await windowWith(() => box.windowCalls(), appAddress(site)), GAME);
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
