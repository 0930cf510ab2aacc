// Debian's chromium driven by playwright-core, with a profile of its own for every
// browser, and a record of what each page asked for and what went wrong in it; or
// Debian's WebKit through WebDriver (webkit.mjs) for the tests both engines run.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

import { openWebKit } from './webkit.mjs';

const ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--disable-quic',
];

export const WINDOW = { width: 880, height: 600 };

// Runs in every page: counts the confetti bursts and the pieces the latest one has
// drawn, so that a burst is seen however short it is and however late a test looks.
// A burst starts by sizing the canvas.
function countConfetti() {
  window.confetti = { bursts: 0, pieces: 0 };
  const width = Object.getOwnPropertyDescriptor(HTMLCanvasElement.prototype, 'width');
  Object.defineProperty(HTMLCanvasElement.prototype, 'width', {
    ...width,
    set(value) {
      if (this.id === 'conf') window.confetti = { bursts: window.confetti.bursts + 1, pieces: 0 };
      width.set.call(this, value);
    },
  });
  const fillRect = CanvasRenderingContext2D.prototype.fillRect;
  CanvasRenderingContext2D.prototype.fillRect = function (...args) {
    if (this.canvas.id === 'conf') window.confetti.pieces += 1;
    return fillRect.apply(this, args);
  };
}

// The engines the shared page tests run in: chromium through playwright, and WebKit,
// Safari's engine, through WebDriver; MIRVANE_ENGINES may name fewer.
export const ENGINES = process.env.MIRVANE_ENGINES?.split(',') ?? ['chromium', 'webkit'];

// Options: viewport, locale, reducedMotion, as playwright takes them, and the engine.
export async function openBrowser({ engine = 'chromium', ...options } = {}) {
  return engine === 'webkit' ? openWebKitBrowser(options) : openChromium(options);
}

async function openChromium({ viewport = WINDOW, locale = 'en-US', reducedMotion = 'no-preference' }) {
  const profile = await fs.mkdtemp(path.join(os.tmpdir(), 'mirvane-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ARGS,
    viewport,
    locale,
    reducedMotion,
  });
  await context.addInitScript(countConfetti);
  const opener = context.pages()[0] ?? (await context.newPage());
  const requestsOf = new Map();
  const wizardPages = new Set();
  const errors = [];
  context.on('page', (page) => {
    const requests = [];
    requestsOf.set(page, requests);
    page.on('request', (request) => requests.push(request.url()));
  });
  context.on('weberror', (error) => errors.push(error.error().message));
  return {
    context,
    // Opens the wizard's page and waits for its first view. A script opens it, so that
    // its own script may close it, as it may close the wizard's app window.
    async open(address) {
      const [page] = await Promise.all([
        context.waitForEvent('page'),
        opener.evaluate((url) => { window.open(url); }, address),
      ]);
      wizardPages.add(page);
      await page.locator('#card .view').waitFor();
      return page;
    },
    // The page must neither fail nor reach for anything outside the program.
    assertClean(origin) {
      assert.deepEqual(errors, []);
      const requests = [...wizardPages].flatMap((page) => requestsOf.get(page));
      assert.deepEqual(requests.filter((url) => !url.startsWith(origin + '/')), []);
    },
    async close() {
      await context.close();
      await fs.rm(profile, { recursive: true, force: true });
    },
  };
}

// WebDriver has no scripts that run before the page's own: errors are recorded from the
// first view on, and what the page asked for is read from its resource timing.
async function openWebKitBrowser({ viewport = WINDOW, ...options }) {
  const { page, end } = await openWebKit(options);
  await page.setViewportSize(viewport);
  return {
    async open(address) {
      await page.session.command('POST', '/url', { url: address });
      await page.locator('#card .view').waitFor();
      await page.evaluate(() => {
        window.pageErrors = [];
        window.addEventListener('error', (event) => window.pageErrors.push(event.message));
        window.addEventListener('unhandledrejection', (event) => window.pageErrors.push(String(event.reason)));
      });
      return page;
    },
    async assertClean(origin) {
      assert.deepEqual(await page.evaluate(() => window.pageErrors), []);
      const requests = await page.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name));
      assert.deepEqual(requests.filter((url) => !url.startsWith(origin + '/')), []);
    },
    close: end,
  };
}

// Records, from inside every wizard page of the context, what the page did and when
// (performance.now() times):
//   progressLog  each distinct state of the progress view: ring, number, status line, marks
//   calls        each call to the service: its path, when it was sent, and its answer
//   doneViewAt   when the done view first appeared
//   intervals    the period of each repeating timer that runs, by its id
export async function recordPage(context) {
  await context.addInitScript(() => {
    if (location.protocol !== 'http:') return;
    window.progressLog = [];
    window.calls = [];
    window.intervals = new Map();
    const pageSetInterval = window.setInterval;
    const pageClearInterval = window.clearInterval;
    window.setInterval = (handler, period, ...rest) => {
      const id = pageSetInterval(handler, period, ...rest);
      window.intervals.set(id, period);
      return id;
    };
    window.clearInterval = (id) => {
      window.intervals.delete(id);
      pageClearInterval(id);
    };
    const pageFetch = window.fetch;
    window.fetch = async (...args) => {
      const call = { path: new URL(String(args[0]), location.href).pathname, at: performance.now() };
      window.calls.push(call);
      const response = await pageFetch(...args);
      response.clone().json().then((body) => {
        call.answer = body;
        call.answeredAt = performance.now();
      }, () => {});
      return response;
    };
    const snapshot = () => {
      if (!window.doneViewAt && document.getElementById('la')) window.doneViewAt = performance.now();
      const bar = document.getElementById('bar');
      if (!bar) return;
      const entry = {
        offset: Math.round(parseFloat(bar.style.strokeDashoffset) * 100) / 100,
        pc: document.getElementById('pc').textContent,
        st: document.getElementById('st').textContent,
        marks: [...document.querySelectorAll('[data-k]')].map(
          (item) => (item.classList.contains('ok') ? 'ok' : item.classList.contains('now') ? 'now' : '')),
      };
      const last = window.progressLog.at(-1);
      if (!last || JSON.stringify(last) !== JSON.stringify(entry)) window.progressLog.push(entry);
    };
    new MutationObserver(snapshot).observe(document, {
      subtree: true, childList: true, characterData: true, attributes: true,
    });
  });
}

// Lets a caller decide what the page's status calls answer: every call still reaches
// the service, which keeps it alive, and its answer is replaced by the status last
// set. Actions are answered at once and never reach the service. Gives the setter,
// which takes the fields that differ from an idle status.
const IDLE_STATUS = { step: '', pct: 0, done: false, error: '' };

export async function steerStatus(context) {
  let status = IDLE_STATUS;
  const set = (fields) => { status = { ...IDLE_STATUS, ...fields }; };
  await context.route((url) => url.pathname === '/api/status', async (route) => {
    await route.fulfill({ response: await route.fetch(), json: status });
  });
  await context.route((url) => url.pathname === '/api/do', (route) => route.fulfill({ json: {} }));
  return set;
}

// The same steering from inside one page, for the tests both engines run: its fetch
// is wrapped once it shows its first view (before that it asks for no status).
export async function steerPage(page) {
  await page.evaluate((idle) => {
    const pageFetch = window.fetch;
    const json = (value) => new Response(JSON.stringify(value), { headers: { 'Content-Type': 'application/json' } });
    window.steeredStatus = idle;
    window.fetch = async (...args) => {
      const { pathname } = new URL(String(args[0]), location.href);
      if (pathname === '/api/do') return json({});
      const response = await pageFetch(...args);
      return pathname === '/api/status' ? json(window.steeredStatus) : response;
    };
  }, IDLE_STATUS);
  return (fields) => page.evaluate((status) => { window.steeredStatus = status; }, { ...IDLE_STATUS, ...fields });
}

// The texts the page shows in a language: the program under test is the Mac edition,
// whose info document says so.
export function textsOf(page, code, platform = 'mac') {
  return page.evaluate(([lang, where]) => strings(lang, where), [code, platform]);
}

export async function switchStates(page) {
  return page.$$eval('[data-o]', (rows) => Object.fromEntries(
    rows.map((row) => [row.dataset.o, { on: row.classList.contains('on'), aria: row.getAttribute('aria-checked') }])));
}

// Waits until the nth burst of confetti of the page has drawn.
export function waitForBurst(page, nth) {
  return page.waitForFunction((n) => window.confetti.bursts >= n && window.confetti.pieces > 0, nth);
}

// Waits until the latest burst has drawn exactly `pieces` pieces and left its canvas
// clean; a burst that drew more never gets there.
export function waitForBurstEnd(page, pieces) {
  return page.waitForFunction((count) => {
    const canvas = document.getElementById('conf');
    if (window.confetti.pieces !== count) return false;
    const image = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    return new Uint32Array(image.data.buffer).every((pixel) => pixel === 0);
  }, pieces);
}
