// The wizard as a screen-reader, keyboard-only or low-vision user meets it, in both
// engines: axe's WCAG 2.2 AA rules on every view in a left-to-right, a right-to-left
// and a CJK language, with what axe leaves for review measured from the pixels; a
// walk through the views by keyboard alone; what the progress view announces; and the
// densest views at 320x256 (400 % zoom of the window) and under WCAG's text spacing.
// The Windows views, which a Chromium browser shows on Windows, run in chromium.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { injectAxe, measuredContrasts, runAxe } from './support/axe.mjs';
import { ENGINES, WINDOW, steerPage } from './support/browser.mjs';
import { misfits } from './support/fit.mjs';
import { installed } from './support/installed.mjs';
import { wizardSession } from './support/session.mjs';
import { VERSION } from '../support/version.mjs';

const LANGUAGES = ['en', 'ar', 'ja'];
const REFLOW = { width: 320, height: 256 }; // the 880x600 window at 400 %
// MiniBrowser's window is no narrower than its toolbar (447 px): WebKit checks the text
// spacing in the wizard's window, chromium the reflow too.
const SIZES = { chromium: [['320x256', REFLOW], ['880x600', WINDOW]], webkit: [['880x600', WINDOW]] };
// A detail longer than its box holds in any window: the box scrolls.
const LONG_DETAIL = 'e_copy|/Users/someone/Library/Application Support/Mirvane/Caches/'
  + 'a-folder-with-a-name-long-enough-to-wrap-several-times: the disk is full, nothing was copied; '
  + '/Users/someone/Applications/Mirvane.app/Contents/Resources/ui: left in place, as were its '
  + 'settings in /Users/someone/Library/Preferences, which the next installation reads again';
// An installed copy newer than this download: the page offers a downgrade.
const NEWER = installed({ version: `${Number(VERSION.split('.')[0]) + 1}.0.0` });
const LEFT_FILE = 'C:\\Users\\someone\\AppData\\Local\\Programs\\mirvane-removed-4242.exe';
const WINDOWS_INFO = { platform: 'windows', dir: 'C:/Users/someone/AppData/Local/Programs/Mirvane' };
const TEXT_SPACING = `* { line-height: 1.5 !important; letter-spacing: .12em !important;
  word-spacing: .16em !important; } p { margin-bottom: 2em !important; }`;

// Opens a wizard page whose status answers the test steers; `info` adds fields to the
// info document (chromium only), as the Windows edition reports them.
async function openSteered(t, engine, { home, info, viewport } = {}) {
  const { wizard, browser, context } = await wizardSession(t, { prepareHome: home },
    { engine, reducedMotion: 'reduce', ...(viewport ? { viewport } : {}) });
  if (info) {
    await context.route((url) => url.pathname === '/api/info', async (route) => {
      const response = await route.fetch();
      await route.fulfill({ response, json: { ...(await response.json()), ...info } });
    });
  }
  const page = await browser.open(wizard.address);
  return { page, setStatus: await steerPage(page), browser, wizard };
}

// Runs in the page: chooses a language as the selector does.
function choose(code) {
  const select = document.getElementById('lang');
  select.value = code;
  select.dispatchEvent(new Event('change'));
}

// The views of an installation and of a removal, each reached from the one before;
// `go` moves the page to the view. A page opened `installed` starts in the already
// installed view.
const INSTALL_VIEWS = [
  ['install', async () => {}],
  ['progress', async ({ page, setStatus }) => {
    await page.click('#go');
    await setStatus({ step: 's_copy', pct: 20 });
    await page.locator('[data-k="s_copy"].now').waitFor();
  }],
  ['done', async ({ page, setStatus }) => {
    await setStatus({ step: 's_done', pct: 100, done: true });
    await page.locator('#la').waitFor();
  }],
];
const ERROR_VIEWS = [
  ['error', async ({ page, setStatus }) => {
    await setStatus({ step: 's_copy', pct: 20, error: LONG_DETAIL });
    await page.click('#go');
    await page.locator('#re').waitFor();
  }],
];
const REMOVAL_VIEWS = [
  ['already installed', async () => {}],
  ['uninstall', ({ page }) => page.click('#un')],
  ['removing', async ({ page, setStatus }) => {
    await page.click('#ub');
    await setStatus({ step: 'u_reg', pct: 50 });
    await page.locator('[data-k="u_reg"].now').waitFor();
  }],
  ['removed', async ({ page, setStatus }) => {
    await setStatus({ step: 'u_done', pct: 100, done: true });
    await page.locator('.end #cl').waitFor();
  }],
];

// Windows' removed view when the removal's helper could not start: the moved copy is
// left, its path shown in the detail box.
const REMOVED_WITH_A_FILE_LEFT = ['removed, a file left', async ({ page, setStatus }) => {
  await setStatus({ step: 'u_done', pct: 100, done: true, left: LEFT_FILE });
  await page.locator('.end #detail').waitFor();
}];

const DOWNGRADE_VIEWS = [
  ['downgrade', async () => {}],
  ['downgrade question', ({ page }) => page.click('#go')],
];

// Each sweep is one page walked through its views: the Mac edition's in both engines,
// and the views where Windows draws its own (more switches, the install location, its
// step lists) in chromium.
const SWEEPS = [
  ['mac', {}, INSTALL_VIEWS],
  ['mac', {}, ERROR_VIEWS],
  ['mac', { home: installed() }, REMOVAL_VIEWS],
  ['windows', { info: WINDOWS_INFO }, INSTALL_VIEWS.slice(0, 2)],
  ['windows', { info: WINDOWS_INFO, home: installed() }, [...REMOVAL_VIEWS.slice(0, 3), REMOVED_WITH_A_FILE_LEFT]],
  ['mac', { home: NEWER }, DOWNGRADE_VIEWS],
  ['windows', { info: WINDOWS_INFO, home: NEWER }, DOWNGRADE_VIEWS],
];

for (const engine of ENGINES) {
  test(`axe finds no WCAG 2.2 AA violation in any view, and every text it leaves for review measures `
    + `up to its contrast (${engine})`, async (t) => {
    const problems = [];
    const measured = [];
    for (const [platform, options, views] of SWEEPS) {
      if (platform === 'windows' && engine === 'webkit') continue;
      const at = await openSteered(t, engine, options);
      // The confetti is a moment's decoration over the page; axe would see it cover the text.
      await at.page.evaluate(() => { document.getElementById('conf').hidden = true; });
      await injectAxe(at.page, engine);
      for (const [view, go] of views) {
        await go(at);
        for (const code of LANGUAGES) {
          await at.page.evaluate(choose, code);
          const where = `${platform} ${view} in ${code}`;
          const { violations, review } = await runAxe(at.page);
          problems.push(...violations.map((violation) => `${where}: ${violation}`));
          const contrasts = await measuredContrasts(at.page, review);
          review.forEach((selector, i) => {
            const { ratio, needed } = contrasts[i];
            measured.push(`${where}: ${selector} ${ratio}`);
            if (ratio < needed) problems.push(`${where}: ${selector} measures ${ratio}:1, needs ${needed}:1`);
          });
        }
      }
    }
    t.diagnostic(`measured from pixels: ${measured.length ? measured.join('; ') : 'none'}`);
    assert.deepEqual(problems, []);
  });
}

// The role and the name the engine's own accessibility tree gives an element:
// WebDriver's computed role and label in WebKit, Chromium's tree through its protocol.
async function roleAndName(page, engine, selector) {
  if (engine === 'webkit') {
    const element = await page.session.command('POST', '/element', { using: 'css selector', value: selector });
    const id = Object.values(element)[0];
    return [await page.session.command('GET', `/element/${id}/computedrole`),
      await page.session.command('GET', `/element/${id}/computedlabel`)];
  }
  const cdp = await page.context().newCDPSession(page);
  const { root } = await cdp.send('DOM.getDocument');
  const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
  const { nodes: [node] } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
  return [node.role.value, node.name.value];
}

// Runs in the page: where the focus is, named by the element's id, and whether it lies
// inside the card.
function focus() {
  const element = document.activeElement;
  return { id: element.id || element.localName, inCard: document.getElementById('card').contains(element) };
}

// Tabs on until the control with the id has the focus.
async function tabTo(page, id) {
  for (let press = 0; press < 20; press += 1) {
    if ((await page.evaluate(focus)).id === id) return;
    await page.keyboard.press('Tab');
  }
  throw new Error(`Tab never reached #${id}`);
}

// Where each keyboard step of a walk leaves the focus: the id of the view's heading
// (eh on the done, error and removed views; their own on the others) or status line.
const HEADING = (page) => page.evaluate(() => {
  const heading = document.querySelector('#card [data-focus]');
  return heading && { id: heading.id || heading.localName, inCard: true };
});

for (const engine of ENGINES) {
  test(`by keyboard alone every new view takes the focus on its heading or status line; the selector `
    + `keeps it through ArrowDown (${engine})`, async (t) => {
    let at = await openSteered(t, engine);
    const { page } = at;
    assert.deepEqual(await page.evaluate(focus), { id: 'go', inCard: true });

    // The language selector: ArrowDown picks the next language and leaves the focus there.
    await tabTo(page, 'lang');
    const before = await page.evaluate(() => document.documentElement.lang);
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction((old) => document.documentElement.lang !== old, before);
    assert.deepEqual(await page.evaluate(focus), { id: 'lang', inCard: false });
    await page.evaluate(choose, 'en');

    // install -> progress -> done, and Launch keeps the focus while it waits.
    await tabTo(page, 'go');
    await page.keyboard.press('Enter');
    assert.deepEqual(await page.evaluate(focus), { id: 'st', inCard: true });
    await at.setStatus({ step: 's_done', pct: 100, done: true });
    await page.locator('#la').waitFor();
    assert.deepEqual(await page.evaluate(focus), await HEADING(page));
    await tabTo(page, 'la');
    await page.keyboard.press('Enter');
    assert.deepEqual(await page.$eval('#la', (button) => [document.activeElement === button,
      button.getAttribute('aria-disabled'), document.querySelector('#card [role="status"]').textContent]),
    [true, 'true', await page.textContent('#la')]);

    // error -> Try again.
    await page.close();
    at = await openSteered(t, engine);
    await at.setStatus({ step: 's_copy', pct: 20, error: LONG_DETAIL });
    await at.page.keyboard.press('Enter');
    await at.page.locator('#re').waitFor();
    assert.deepEqual(await at.page.evaluate(focus), { id: 'eh', inCard: true });
    await tabTo(at.page, 'detail');
    await tabTo(at.page, 're');
    await at.page.keyboard.press('Enter');
    assert.deepEqual(await at.page.evaluate(focus), { id: 'go', inCard: true });

    // already installed -> uninstall -> Cancel, then uninstall -> removed.
    at = await openSteered(t, engine, { home: installed() });
    const walk = [['un', 'uninstall'], ['ca', 'already installed'], ['un', 'uninstall'], ['ub', 'removing']];
    assert.deepEqual(await at.page.evaluate(focus), await HEADING(at.page), 'already installed');
    for (const [id, view] of walk) {
      await tabTo(at.page, id);
      await at.page.keyboard.press('Enter');
      assert.deepEqual(await at.page.evaluate(focus), await HEADING(at.page), view);
    }
    await at.setStatus({ step: 'u_done', pct: 100, done: true });
    await at.page.locator('.end #cl').waitFor();
    assert.deepEqual(await at.page.evaluate(focus), { id: 'eh', inCard: true }, 'removed');

    // downgrade -> its question -> Cancel, then the question -> Replace -> progress.
    at = await openSteered(t, engine, { home: NEWER });
    const downgrade = [['go', 'eh'], ['ca', 'h2'], ['go', 'eh'], ['rp', 'st']];
    for (const [id, heading] of downgrade) {
      await tabTo(at.page, id);
      await at.page.keyboard.press('Enter');
      assert.deepEqual(await at.page.evaluate(focus), await HEADING(at.page), `after ${id}`);
      assert.equal((await at.page.evaluate(focus)).id, heading, `after ${id}`);
    }
  });

  test(`the progress view announces through one status line, a progress bar and the steps' states, `
    + `and writes nothing while the progress holds (${engine})`, async (t) => {
    const { page, setStatus } = await openSteered(t, engine);
    const done = await page.evaluate(() => ASSISTIVE_TEXTS.done.en);
    await page.click('#go');
    const announced = () => page.evaluate(() => {
      const meter = document.querySelector('[role="progressbar"]');
      return {
        statuses: [...document.querySelectorAll('[role="status"], [aria-live]')].map((el) => el.id),
        value: meter.getAttribute('aria-valuenow'),
        shown: document.getElementById('pc').textContent,
        name: document.getElementById(meter.getAttribute('aria-labelledby')).textContent,
        steps: [...document.querySelectorAll('[data-k]')].map((item) => [item.getAttribute('aria-current'),
          item.querySelector('.sr').textContent]),
      };
    });
    await setStatus({ step: 's_cfg', pct: 62.4 });
    await page.waitForFunction(() => document.getElementById('pc').textContent === '62');
    const st = await page.textContent('#st');
    assert.deepEqual(await announced(), {
      statuses: ['st'], value: '62', shown: '62', name: st,
      steps: [[null, done], [null, done], ['step', ''], [null, '']],
    });

    // Several answers of the same progress later, nothing in the card has changed.
    await page.evaluate(() => {
      window.cardChanges = 0;
      new MutationObserver((records) => { window.cardChanges += records.length; }).observe(
        document.getElementById('card'), { subtree: true, childList: true, characterData: true, attributes: true });
      window.statusCalls = 0;
      const pageFetch = window.fetch;
      window.fetch = (...args) => {
        if (String(args[0]).startsWith('/api/status')) window.statusCalls += 1;
        return pageFetch(...args);
      };
    });
    await page.waitForFunction(() => window.statusCalls >= 4);
    assert.equal(await page.evaluate(() => window.cardChanges), 0);

    await setStatus({ step: 's_reg', pct: 82 });
    await page.waitForFunction(
      () => document.querySelector('[role="progressbar"]').getAttribute('aria-valuenow') === '82');
    assert.deepEqual((await announced()).steps, [[null, done], [null, done], [null, done], ['step', '']]);
  });

  test(`at 320x256 and under WCAG's text spacing the densest views keep every text whole, and the error `
    + `detail box is focusable and named (${engine})`, async (t) => {
    const problems = [];
    const look = async (page, where) => {
      for (const [size, viewport] of SIZES[engine]) {
        await page.setViewportSize(viewport);
        for (const spacing of [false, true]) {
          await page.evaluate(([css, on]) => {
            document.getElementById('spacing')?.remove();
            if (!on) return;
            document.head.append(Object.assign(document.createElement('style'), { id: 'spacing', textContent: css }));
          }, [TEXT_SPACING, spacing]);
          const found = await page.evaluate(misfits, [null, null]);
          problems.push(...found.map((problem) => `${where}, ${size}${spacing ? ', text spacing' : ''}: ${problem}`));
        }
      }
    };
    if (engine === 'chromium') {
      const windows = await openSteered(t, engine, { info: WINDOWS_INFO });
      await windows.page.evaluate(choose, 'ja');
      await look(windows.page, 'Windows install in ja');
    }
    const { page, setStatus } = await openSteered(t, engine);
    await page.evaluate(choose, 'ar');
    await setStatus({ step: 's_copy', pct: 20, error: LONG_DETAIL });
    await page.click('#go');
    await page.locator('#re').waitFor();
    await look(page, 'error with a long detail in ar');
    assert.deepEqual(problems, []);

    // The detail scrolls at 320x256 (and in the window under text spacing): the
    // keyboard reaches it, and the engine's own accessibility tree names it.
    const details = await page.evaluate(() => ASSISTIVE_TEXTS.details.ar);
    assert.deepEqual(await page.$eval('#detail', (box) => [box.tabIndex, box.scrollHeight > box.clientHeight]),
      [0, true]);
    assert.deepEqual(await roleAndName(page, engine, '#detail'), ['region', details]);
  });
}
