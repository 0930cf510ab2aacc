// Shows the Windows flow on this machine: the real Mirvane.exe under Wine, downloaded
// into the Windows user's Downloads folder of a temporary prefix (scripts/demo windows
// prepares it with scripts/wine-prefix and exports its environment), and the site's
// app page in Linux's chromium reading the agent that runs under Wine.
//
// The program opens its windows through the browser registered under App Paths, in
// the prefix the stand-in browser, which records the call and stays alive with its
// command line as a window would. The agent watches its window through Toolhelp,
// which lists only Wine's processes and would never see a Linux chromium; so the
// stand-in holds the window's place and the demo opens the same address in Linux's
// chromium: a window of its own on a display (closing it ends the stand-in, so the
// program sees its window close), a headless page otherwise.
import { spawn } from 'node:child_process';
import fs from 'node:fs/promises';
import path from 'node:path';
import { chromium } from 'playwright-core';

import { agentAnswers, processesMatching, startDemoSite, waitFor, windowAddress } from '../tests/support/harness.mjs';
import { USER, USER_FOLDER, WINE, windowsPath } from '../tests/windows/wine_box.mjs';
import { currentGame, say, showSitePage, walkWizard } from './steps.mjs';

const display = Boolean(process.env.DISPLAY || process.env.WAYLAND_DISPLAY);
const GAME = 'terraria';
const build = process.env.MIRVANE_WINDOWS_BUILD;
const prefix = process.env.WINEPREFIX;
const root = path.dirname(prefix);
const users = path.join(prefix, 'drive_c', 'users', USER);
const log = path.join(root, 'windows.log');

const windowsPrograms = [];

/** Starts a Windows program by its Windows path, with the stand-ins' settings. */
function startWindows(program, args = []) {
  const env = {
    ...process.env,
    MIRVANE_STANDIN_LOG: windowsPath(log),
    // A stand-in window lives as long as the demo may: until Ctrl-C on a display.
    MIRVANE_STANDIN_LIFETIME: display ? '86400' : '600',
  };
  const child = spawn(WINE, [program, ...args], { env, stdio: 'ignore' });
  windowsPrograms.push(child);
  return child;
}

/** The stand-in browser's calls so far, each its argument vector. */
async function windowCalls() {
  const text = await fs.readFile(log, 'utf8').catch(() => '');
  return text.slice(0, text.lastIndexOf('\n') + 1).split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

async function nextWindow(seen, what) {
  const calls = await waitFor(async () => {
    const all = await windowCalls();
    return all.length > seen && all;
  }, { timeout: 60_000, interval: 250, what });
  return { address: windowAddress(calls[seen]), call: calls[seen] };
}

/** Mirvane.exe and its site.url in the user's Downloads folder; its Windows path. */
async function layDownload(site) {
  const folder = path.join(users, 'Downloads');
  await fs.copyFile(path.join(build, 'Mirvane.exe'), path.join(folder, 'Mirvane.exe'));
  await fs.writeFile(path.join(folder, 'site.url'), `${site}\n`);
  return `${USER_FOLDER}/Downloads/Mirvane.exe`.replaceAll('/', '\\');
}

async function startGame() {
  const exe = path.join(root, `${GAME}.exe`);
  await fs.copyFile(path.join(build, 'tests', 'windows', 'game.exe'), exe);
  startWindows(windowsPath(exe), ['3600']);
}

// Each window the program asks for, opened in a chromium window of its own; when the
// user closes it, the stand-in that holds its place under Wine ends too.
function mirrorWindows() {
  let seen = 0;
  const timer = setInterval(async () => {
    const calls = await windowCalls();
    for (; seen < calls.length; seen += 1) openChromiumWindow(calls[seen], seen);
  }, 500);
  return () => clearInterval(timer);
}

const chromiumWindows = [];

function openChromiumWindow(call, index) {
  const args = [`--app=${windowAddress(call)}`, `--user-data-dir=${path.join(root, `chromium-${index}`)}`,
    '--no-first-run', '--no-default-browser-check', '--class=Mirvane'];
  // Chromium refuses to run as root without this switch.
  if (process.getuid() === 0) args.unshift('--no-sandbox');
  const window = spawn('/usr/bin/chromium', args, { stdio: 'ignore' });
  chromiumWindows.push(window);
  say(`a window on ${windowAddress(call)}`);
  window.on('exit', () => endStandIn(call));
}

// The stand-in's Wine process shows its Windows command line to Linux (padded with
// empty arguments): the one with the call's arguments stands for the closed window.
function endStandIn(call) {
  const [standIn] = processesMatching(call[1])
    .filter(({ argv }) => argv.filter(Boolean).slice(1).join('\0') === call.slice(1).join('\0'));
  if (standIn) process.kill(standIn.pid, 'SIGKILL');
}

async function walkHeadless(site, first) {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    let app = first;
    // The demo site is on loopback too: the wizard is the window on another address.
    if (!first.address.startsWith(site)) {
      say(`the setup wizard is at ${first.address}`);
      await walkWizard(browser, first.address);
      app = await nextWindow(1, 'the installed copy\'s app window');
    } else {
      say('the downloaded copy runs as the companion straight away');
    }
    await waitFor(agentAnswers, { timeout: 30_000, what: 'the agent to answer on 127.0.0.1:47219' });
    say(`Mirvane.exe under Wine is the resident agent on 127.0.0.1:47219; its app window asks for ${app.address}`);
    await showSitePage(browser, app.address, GAME);
  } finally {
    await browser.close();
  }
}

async function main() {
  if (await agentAnswers()) throw new Error('an agent already answers on 127.0.0.1:47219; end it first');
  const { server, address: site } = await startDemoSite();
  let stopMirror = () => {};
  const finish = () => {
    stopMirror();
    for (const child of [...chromiumWindows, ...windowsPrograms]) child.kill('SIGKILL');
    server.kill();
  };
  process.once('SIGINT', () => { finish(); process.exit(0); });
  try {
    say(`the demo site runs at ${site}; the Wine prefix is at ${prefix}`);
    const exe = await layDownload(site);
    await startGame();
    say(`starting ${exe} under Wine, as a user would after a download; ${GAME}.exe plays the game`);
    startWindows(exe);

    if (display) {
      stopMirror = mirrorWindows();
      say('its windows open in chromium; Ctrl-C ends the demo.');
      await waitFor(agentAnswers, { timeout: 600_000, interval: 500, what: 'the agent to answer' });
      await waitFor(async () => (await currentGame()) === GAME, { timeout: 30_000, interval: 500, what: GAME });
      say(`Mirvane.exe under Wine is the resident agent; it reports the game "${GAME}"`);
      await new Promise(() => {});
    }

    await walkHeadless(site, await nextWindow(0, 'the first window'));
    say('done; the prefix and everything in it are removed again');
  } finally {
    finish();
  }
}

main().catch((error) => {
  console.error(`demo: ${error.message}`);
  process.exit(1);
});
