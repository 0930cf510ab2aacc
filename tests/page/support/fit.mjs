// The fit test's measure, shared by the Mac edition's views and Windows': every text
// of a view, line by line and word by word, inside its boxes, the card and the window,
// in every language the selector offers.
import assert from 'node:assert/strict';

import { WINDOW, steerPage } from './browser.mjs';

// A window pulled narrow: one column, as small as an app window is likely to be made.
const NARROW = { width: 480, height: 600 };
// WebKit lays each language out several times slower than chromium, and the test
// command has two cores: WebKit measures the 880x600 window alone, the size of the
// wizard's window (Safari's own windows are mostly wider), in the language with the
// most text of each script, and in those whose faces stand apart (Urdu's Nastaliq,
// Persian beside Arabic, Vietnamese with its stacked marks). Chromium measures all.
export const SIZES = { chromium: [['880x600', WINDOW], ['480x600', NARROW]], webkit: [['880x600', WINDOW]] };
export const WEBKIT_LANGUAGES = ['fr', 'de', 'vi', 'bg', 'el', 'ar', 'fa', 'ur', 'hi', 'th', 'ja', 'ko', 'zh'];

// Runs in the page. Every element that holds text is measured line by line and word by
// word: the advance boxes from the layout, and the ink above and below the baseline
// from the font itself, so that marks and fallback fonts count. Each line must stay
// inside its own box (allowing the half-leading a tight line height gives away),
// inside every box that clips it and inside the card, and must not need a box that
// scrolls to scroll sideways; no word may touch a word of another line. Gives
// "key: what" for each misfit. Given a language code, it first chooses that language,
// as the selector does.
export function misfits([code, platform]) {
  if (code) {
    const selector = document.getElementById('lang');
    selector.value = code;
    selector.dispatchEvent(new Event('change'));
  }
  const SLACK = 1; // px: subpixel positions and whole-pixel font metrics
  const lang = document.documentElement.lang;
  const texts = strings(lang, platform);
  const card = document.getElementById('card');
  const pen = document.createElement('canvas').getContext('2d');
  pen.lang = lang;
  const graphemes = new Intl.Segmenter(lang, { granularity: 'grapheme' });
  const range = document.createRange();
  const found = [];

  const px = (value) => Math.round(value * 10) / 10;
  const keyOf = (el) => {
    if (el.id === 'ver') return 'version';
    if (el.classList.contains('legal')) return 'legal';
    if (el.classList.contains('chip')) return `FEAT[${[...el.parentNode.children].indexOf(el)}]`;
    const keys = Object.keys(texts).filter((key) => texts[key] === el.textContent);
    return keys.join('/') || JSON.stringify(el.textContent);
  };
  const nameOf = (el) => (el === document.body ? 'the window'
    : el.id ? '#' + el.id : [el.localName, ...el.classList].join('.'));
  const paddingBox = (el) => {
    const r = el.getBoundingClientRect();
    const s = getComputedStyle(el);
    return {
      left: r.left + parseFloat(s.borderLeftWidth), right: r.right - parseFloat(s.borderRightWidth),
      top: r.top + parseFloat(s.borderTopWidth), bottom: r.bottom - parseFloat(s.borderBottomWidth),
    };
  };
  const sideways = (inner, outer) => inner.left < outer.left - SLACK || inner.right > outer.right + SLACK;
  const outside = (inner, outer) =>
    sideways(inner, outer) || inner.top < outer.top - SLACK || inner.bottom > outer.bottom + SLACK;
  const overlap = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > SLACK
    && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > SLACK;

  // The boxes between a rectangle and the window that clip it. Inside a box that
  // scrolls (the narrow layout's main area) everything can be scrolled to, except
  // what would need scrolling sideways.
  function containers(rect, from, say) {
    for (let box = from; box !== document.documentElement; box = box.parentElement) {
      const s = getComputedStyle(box);
      const overflow = s.overflowX + ' ' + s.overflowY;
      if (/auto|scroll/.test(overflow)) {
        if (sideways(rect, paddingBox(box))) say(`needs ${nameOf(box)} to scroll sideways`);
        return;
      }
      if (/hidden|clip/.test(overflow) && outside(rect, paddingBox(box))) say(`is cut off by ${nameOf(box)}`);
    }
  }

  // The lines of an element's text, each made of words: a word's advance box comes
  // from the layout and its ink from the font, measured whole, as a word is shaped
  // whole (in Nastaliq its letters step down from right to left).
  function linesOf(el) {
    const lines = [];
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      let word = null;
      let at = 0;
      for (const { segment } of graphemes.segment(node.data)) {
        range.setStart(node, at);
        at += segment.length;
        range.setEnd(node, at);
        if (/^\s+$/.test(segment)) {
          word = null;
          continue;
        }
        const r = range.getBoundingClientRect();
        let line = lines.find((l) => Math.abs(l.top - r.top) < 1);
        if (!line) lines.push(line = { top: r.top, bottom: r.bottom, left: r.left, right: r.right, words: [] });
        line.left = Math.min(line.left, r.left);
        line.right = Math.max(line.right, r.right);
        if (!word || !line.words.includes(word)) line.words.push(word = { text: '', left: r.left, right: r.right });
        word.text += segment;
        word.left = Math.min(word.left, r.left);
        word.right = Math.max(word.right, r.right);
      }
    }
    const style = getComputedStyle(el);
    pen.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    for (const line of lines) {
      for (const word of line.words) {
        const metrics = pen.measureText(word.text);
        const baseline = line.top + metrics.fontBoundingBoxAscent;
        word.top = baseline - metrics.actualBoundingBoxAscent;
        word.bottom = baseline + metrics.actualBoundingBoxDescent;
      }
      line.ink = {
        left: line.left, right: line.right,
        top: Math.min(...line.words.map((word) => word.top)),
        bottom: Math.max(...line.words.map((word) => word.bottom)),
      };
    }
    return lines.sort((a, b) => a.top - b.top);
  }

  // The elements that hold text themselves; an inline element (the terms link) is
  // measured with the line it stands in. Text hidden from the eye for screen readers
  // (.sr) is never drawn.
  const holders = [...document.querySelectorAll('.app *')].filter((el) => !el.closest('select, .sr')
    && el.getClientRects().length > 0
    && getComputedStyle(el).display !== 'inline'
    && [...el.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.data.trim()));

  const all = [];
  for (const el of holders) {
    const key = keyOf(el);
    const say = (what) => found.push(`${key}: ${what}`);
    const own = paddingBox(el);
    const style = getComputedStyle(el);
    const lines = linesOf(el);
    // A box that scrolls its own text (the error detail) shows the lines that overflow
    // it when scrolled to, and none of them beyond its edges.
    const scrolls = /auto|scroll/.test(style.overflowY);
    const seen = (word) => ({ ...word, top: Math.max(word.top, own.top), bottom: Math.min(word.bottom, own.bottom) });
    lines.forEach((line, i) => {
      const which = lines.length > 1 ? `line ${i + 1}` : 'its text';
      const tell = (what) => say(`${which} ${what}`);
      const halfLeading = style.lineHeight === 'normal'
        ? 0 : Math.max(0, (line.bottom - line.top - parseFloat(style.lineHeight)) / 2);
      if (sideways(line, own)) tell(`is ${px(line.right - line.left)} px wide in a box of ${px(own.right - own.left)} px`);
      const outOfBox = line.top < own.top - halfLeading - SLACK || line.bottom > own.bottom + halfLeading + SLACK;
      if (outOfBox && !scrolls) {
        tell(`stands outside its box of ${px(own.bottom - own.top)} px height`);
      }
      const ink = scrolls ? seen(line.ink) : line.ink;
      if (ink.top >= ink.bottom) return; // scrolled out of sight
      containers(ink, el, tell);
      if (card.contains(el) && outside(ink, card.getBoundingClientRect())) tell('spills out of the card');
      all.push({ key, which, words: scrolls ? line.words.map(seen) : line.words });
    });
  }
  all.forEach((a, i) => {
    for (const b of all.slice(i + 1)) {
      if (a.words.some((x) => b.words.some((y) => overlap(x, y)))) {
        found.push(`${a.key}: ${a.which} runs into ${b.key === a.key ? b.which : b.key}`);
      }
    }
  });
  containers(card.getBoundingClientRect(), card.parentElement, (what) => found.push(`the card ${what}`));
  return [...new Set(found)];
}

// Measures the views of one wizard page in every language. `at.page` is the page
// measured and `at.setStatus` steers its status answers; a test may replace both. The
// misfits found gather in `problems`. The texts are those of the platform the
// program under test says it is.
export function languageWalk(engine, at, textSets, problems, platform = 'mac') {
  const codes = engine === 'webkit' ? WEBKIT_LANGUAGES : Object.keys(textSets);
  const look = async (view, size, code, choose) => {
    const found = await at.page.evaluate(misfits, [choose ? code : null, platform]);
    problems.push(...found.map((problem) => `${code}, ${view}, ${size}: ${problem}`));
  };
  // Draws every language into the current view at both sizes; `then` may move the
  // view on to a further state of the same language, which is measured as well under
  // the name that `then` gives it.
  const inEveryLanguage = async (view, then) => {
    for (const [size, viewport] of SIZES[engine]) {
      await at.page.setViewportSize(viewport);
      for (const code of codes) {
        await look(view, size, code, true);
        if (then) await look(await then(code), size, code, false);
      }
    }
  };
  // A language change draws the progress view afresh with its first text; the status
  // line takes a step's text only when the step changes, so each language is shown its
  // longest one of keys, by way of another step where the page has just seen that one.
  let shownStep = '';
  // The page has taken a step when its text stands in the status line and the step list
  // marks it (a step outside the list marks every item passed): the text alone may be
  // the view's first one.
  const showStep = async (key, text) => {
    await at.setStatus({ step: key, pct: 82 });
    await at.page.waitForFunction(([step, shown]) => {
      const items = [...document.querySelectorAll('[data-k]')];
      const current = items.find((item) => item.dataset.k === step);
      const marked = current ? current.classList.contains('now') : items.every((item) => item.classList.contains('ok'));
      return marked && document.getElementById('st').textContent === shown;
    }, [key, text]);
    shownStep = key;
  };
  const atLongestStep = (keys) => async (code) => {
    const texts = textSets[code];
    const longest = keys.reduce((a, b) => (texts[b].length > texts[a].length ? b : a));
    if (longest === shownStep) {
      const other = keys.find((key) => key !== longest);
      await showStep(other, texts[other]);
    }
    await showStep(longest, texts[longest]);
    return `progress at ${longest}`;
  };
  return { inEveryLanguage, atLongestStep };
}

// Opens the wizard page at address in the browser with its status answers steered:
// `at.page` and `at.setStatus`; `reopen` closes it and opens a fresh one in its place.
// Gives with them the texts of every language on the platform.
export async function steeredPage(browser, address, platform) {
  const at = {};
  const reopen = async () => {
    await at.page?.close();
    at.page = await browser.open(address);
    at.setStatus = await steerPage(at.page);
  };
  await reopen();
  const textSets = await at.page.evaluate(
    (where) => Object.fromEntries(Object.keys(L).map((code) => [code, strings(code, where)])), platform);
  assert.equal(Object.keys(textSets).length, 30);
  return { at, reopen, textSets };
}

// The views of an installation, each in every language: the install view, the
// progress view at each language's longest step of `steps`, the done view before and
// after Launch, and, on a second page of the same wizard, the error view for each of
// `errors`.
export async function installViews(at, reopen, { inEveryLanguage, atLongestStep }, { steps, errors }) {
  await inEveryLanguage('install');

  await at.page.click('#go');
  await inEveryLanguage('progress', atLongestStep(steps));

  await at.setStatus({ step: 's_done', pct: 100, done: true });
  await at.page.locator('#la').waitFor();
  await inEveryLanguage('done', async () => {
    await at.page.$eval('#la', (button) => button.click());
    return 'done after Launch';
  });

  // The done view leads nowhere but out.
  await reopen();
  for (const error of errors) {
    await at.setStatus({ step: 's_copy', pct: 20, error });
    await at.page.click('#go');
    await at.page.locator('#re').waitFor();
    await inEveryLanguage('error');
    await at.page.click('#re');
  }
}

// The views where a copy is installed, each in every language: the already installed
// view, the uninstall view, the removal's progress at each language's longest step of
// `steps`, the removed view, and, on a second page, the removal failing with `error`;
// given `left`, on a third, the removed view naming that file left behind.
export async function removalViews(at, reopen, { inEveryLanguage, atLongestStep }, { steps, error, left }) {
  await inEveryLanguage('already');
  await at.page.click('#un');
  await inEveryLanguage('uninstall');
  await at.page.click('#ub');
  await inEveryLanguage('removal', atLongestStep(steps));
  await at.setStatus({ step: 'u_done', pct: 100, done: true });
  await at.page.locator('.end #cl').waitFor();
  await inEveryLanguage('removed');

  // The removed view leads nowhere but out.
  await reopen();
  await at.page.click('#un');
  await at.setStatus({ step: 'u_files', pct: 70, error });
  await at.page.click('#ub');
  await at.page.locator('#re').waitFor();
  await inEveryLanguage('removal error');
  if (!left) return;

  await reopen();
  await at.page.click('#un');
  await at.setStatus({ step: 'u_done', pct: 100, done: true, left });
  await at.page.click('#ub');
  await at.page.locator('.end #detail').waitFor();
  await inEveryLanguage('removed, a file left');
}
