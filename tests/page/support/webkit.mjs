// Debian's WebKitGTK, the engine of Safari, driven through its WebDriver server
// (WebKitWebDriver and its MiniBrowser) on a virtual display of its own. The client is
// the handful of standard WebDriver commands the page tests use, spoken over fetch: a
// client library would bring its own download machinery and many packages for no more
// than that. The page it gives answers the part of playwright's page that the tests
// share between the engines, so that one test body runs in both.
import { spawn } from 'node:child_process';
import fs from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

import { sleep } from '../../support/harness.mjs';

const DRIVER = '/usr/bin/WebKitWebDriver';
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const KEYS = { Tab: '\uE004', Enter: '\uE007', Space: ' ', ArrowDown: '\uE015' };

// Starts a program and gives it with a promise of its end; its output goes nowhere.
function start(command, args, { env, pipes = [] } = {}) {
  const child = spawn(command, args, { env, stdio: ['ignore', 'ignore', 'ignore', ...pipes] });
  const ended = new Promise((resolve) => child.on('exit', resolve));
  return { child, ended };
}

// Asked to end, Xvfb takes its lock file and socket out of /tmp with it; a program
// that does not end within 5 s is killed.
async function stop(program) {
  if (program.child.exitCode !== null || program.child.signalCode !== null) return;
  program.child.kill('SIGTERM');
  const timer = setTimeout(() => program.child.kill('SIGKILL'), 5000);
  await program.ended;
  clearTimeout(timer);
}

// Xvfb picks a display that no other test holds and writes its number once it listens.
async function startDisplay() {
  const program = start('/usr/bin/Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { pipes: ['pipe'] });
  let number = '';
  program.child.stdio[3].on('data', (chunk) => { number += chunk; });
  for (let waited = 0; waited < 10000; waited += 20) {
    if (number.endsWith('\n')) return { program, display: ':' + number.trim() };
    await sleep(20);
  }
  await stop(program);
  throw new Error('Xvfb opened no display within 10 s');
}

// The processes started with this home: MiniBrowser and WebKit's web, network and GPU
// processes, which may outlive the driver for a moment and still write their caches.
async function processesOf(home) {
  const mark = `\0HOME=${home}\0`;
  const found = [];
  for (const pid of await fs.readdir('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    const environ = await fs.readFile(`/proc/${pid}/environ`, 'latin1').catch(() => '');
    if (('\0' + environ).includes(mark)) found.push(Number(pid));
  }
  return found;
}

async function endProcessesOf(home) {
  for (let waited = 0; waited < 10000; waited += 50) {
    const left = await processesOf(home);
    if (left.length === 0) return;
    for (const pid of left) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // already gone
      }
    }
    await sleep(50);
  }
  throw new Error(`WebKit's processes under ${home} did not end within 10 s`);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// One WebDriver session: each command is an HTTP call whose answer holds `value`, or
// an error with its message.
class Session {
  constructor(base) {
    this.base = base;
  }

  async command(method, route, body) {
    const response = await fetch(this.base + route, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${method} ${route}: ${value.error}: ${value.message}`);
    return value;
  }

  // Runs a function in the page with the arguments given, and gives what it returned
  // (or the promise it returned fulfilled), as playwright's evaluate does.
  run(fn, ...args) {
    return this.command('POST', '/execute/sync', { script: `return (${fn}).apply(null, arguments);`, args });
  }
}

async function waitForDriver(base, driver) {
  for (let waited = 0; waited < 10000; waited += 50) {
    const ready = await fetch(base + '/status').then((r) => r.json(), () => null);
    if (ready?.value?.ready) return;
    if (driver.child.exitCode !== null) throw new Error('WebKitWebDriver ended at its start');
    await sleep(50);
  }
  throw new Error('WebKitWebDriver did not answer within 10 s');
}

// The page of the session's one window.
class WebKitPage {
  constructor(session) {
    this.session = session;
    this.keyboard = { press: (key) => this.press(key) };
  }

  evaluate(fn, arg) {
    return arg === undefined ? this.session.run(fn) : this.session.run(fn, arg);
  }

  $eval(selector, fn, arg) {
    return this.session.run(`(selector, arg) => {
      const element = document.querySelector(selector);
      if (!element) throw new Error('no element matches ' + selector);
      return (${fn})(element, arg);
    }`, selector, arg ?? null);
  }

  $$eval(selector, fn, arg) {
    return this.session.run(`(selector, arg) => (${fn})([...document.querySelectorAll(selector)], arg)`,
      selector, arg ?? null);
  }

  textContent(selector) {
    return this.$eval(selector, (element) => element.textContent);
  }

  // A real click, where WebDriver puts it: in the middle of the element.
  async click(selector) {
    const element = await this.session.command('POST', '/element', { using: 'css selector', value: selector });
    await this.session.command('POST', `/element/${Object.values(element)[0]}/click`, {});
  }

  // Choosing from a menu is a click on its option.
  selectOption(selector, value) {
    return this.click(`${selector} option[value="${value}"]`);
  }

  async press(key) {
    const value = KEYS[key] ?? key;
    const actions = [{ type: 'keyDown', value }, { type: 'keyUp', value }];
    await this.session.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
    await this.session.command('DELETE', '/actions');
  }

  async waitForFunction(fn, arg, { timeout = 30000 } = {}) {
    for (const deadline = Date.now() + timeout; Date.now() < deadline; await sleep(50)) {
      if (await this.evaluate(fn, arg)) return;
    }
    throw new Error(`waited ${timeout} ms in vain for ${String(fn).slice(0, 120)}`);
  }

  locator(selector) {
    return {
      waitFor: ({ timeout } = {}) => this.waitForFunction(
        (s) => document.querySelector(s)?.getClientRects().length > 0, selector, { timeout }),
    };
  }

  // The window is sized so that its page, below MiniBrowser's toolbar, gets the size.
  async setViewportSize({ width, height }) {
    await this.session.command('POST', '/window/rect', { width, height });
    const [innerWidth, innerHeight] = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
    if (innerWidth === width && innerHeight === height) return;
    await this.session.command('POST', '/window/rect', {
      width: 2 * width - innerWidth, height: 2 * height - innerHeight,
    });
  }

  // The page's viewport as a PNG, as playwright's screenshot gives it.
  async screenshot() {
    return Buffer.from(await this.session.command('GET', '/screenshot'), 'base64');
  }

  // The wizard's page goes; the window stays for the next.
  async close() {
    await this.session.command('POST', '/url', { url: 'about:blank' });
  }
}

// Options: reducedMotion, as openBrowser takes it; MiniBrowser takes it from GTK's
// setting that turns animations off. Its language stays English whatever the
// environment says, so a test of the language the page starts in is chromium's alone.
// Its home, caches and settings are kept in a folder of its own.
export async function openWebKit({ reducedMotion = 'no-preference', ...rest }) {
  if (rest.locale) throw new Error('WebKit runs in English only');
  const home = await fs.mkdtemp(path.join(os.tmpdir(), 'mirvane-webkit-'));
  const config = path.join(home, 'config');
  await fs.mkdir(path.join(config, 'gtk-3.0'), { recursive: true });
  await fs.writeFile(path.join(config, 'gtk-3.0', 'settings.ini'),
    `[Settings]\ngtk-enable-animations=${reducedMotion === 'reduce' ? 0 : 1}\n`);
  const { program: display, display: DISPLAY } = await startDisplay();
  const port = await freePort();
  const driver = start(DRIVER, [`--port=${port}`], {
    env: {
      PATH: '/usr/bin:/bin', DISPLAY, HOME: home, TMPDIR: home,
      XDG_CONFIG_HOME: config, XDG_CACHE_HOME: path.join(home, 'cache'), XDG_DATA_HOME: path.join(home, 'data'),
      XDG_RUNTIME_DIR: home,
    },
  });
  let session = null;
  // The session's end closes MiniBrowser; whatever of it is left is ended by its id
  // before its home goes.
  const end = async () => {
    await session?.command('DELETE', '').catch(() => {});
    await stop(driver);
    await endProcessesOf(home);
    await stop(display);
    await fs.rm(home, { recursive: true, force: true });
  };
  try {
    const base = `http://127.0.0.1:${port}`;
    await waitForDriver(base, driver);
    const created = await new Session(base + '/session').command('POST', '', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } },
    });
    session = new Session(`${base}/session/${created.sessionId}`);
    return { page: new WebKitPage(session), end };
  } catch (error) {
    await end();
    throw error;
  }
}
