// axe-core in the page of either engine, and the pixel check that settles what axe
// leaves for review: the contrast of a text over a background that axe cannot compute
// (the card's blur over the drifting clouds, a gradient, an overlap).
import fs from 'node:fs/promises';
import { createRequire } from 'node:module';

import { decodePng } from './png.mjs';

const AXE_SOURCE = await fs.readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const RULE_TAGS = ['wcag2a', 'wcag2aa', 'wcag21aa', 'wcag22aa'];

// The page's CSP allows no evaluated code, which a script run through playwright's
// protocol or WebDriver is not subject to: axe's source goes in as such a script.
export async function injectAxe(page, engine) {
  if (await page.evaluate(() => typeof window.axe === 'object')) return;
  if (engine === 'webkit') await page.session.run(`function () { ${AXE_SOURCE}\n}`);
  else await page.evaluate(AXE_SOURCE);
}

// Runs axe on the document: its violations, each with the elements it found, and the
// elements whose colour contrast it left for review, by selector.
export function runAxe(page) {
  return page.evaluate(async (tags) => {
    const result = await window.axe.run(document, {
      runOnly: { type: 'tag', values: tags }, resultTypes: ['violations', 'incomplete'],
    });
    return {
      violations: result.violations.map(
        (rule) => `${rule.id}: ${rule.nodes.map((node) => node.target.join(' ')).join(', ')}`),
      review: result.incomplete.filter((rule) => rule.id === 'color-contrast')
        .flatMap((rule) => rule.nodes.map((node) => node.target.join(' '))),
    };
  }, RULE_TAGS);
}

// Runs in the page: for each text element, whether its text is large in WCAG's sense
// and the boxes of its own text (a select's, its box); or, with `hide`, hides or shows
// the text of them all again, and waits until the page has been painted so.
function textsOf([selectors, hide]) {
  const elements = selectors.map((selector) => document.querySelector(selector));
  if (hide !== undefined) {
    for (const element of elements) {
      for (const property of ['color', '-webkit-text-fill-color']) {
        element.style.setProperty(property, hide ? 'transparent' : '', hide ? 'important' : '');
      }
    }
    return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(null))));
  }
  const range = document.createRange();
  const edges = (r) => [r.left, r.top, r.right, r.bottom].map(Math.round);
  return elements.map((element) => {
    const style = getComputedStyle(element);
    const size = parseFloat(style.fontSize);
    // A box that scrolls its text (the error detail) shows only what lies inside it.
    const shown = /auto|scroll/.test(style.overflowY) ? element.getBoundingClientRect() : null;
    const inside = (r) => (shown ? new DOMRect(r.left, Math.max(r.top, shown.top), r.width,
      Math.max(0, Math.min(r.bottom, shown.bottom) - Math.max(r.top, shown.top))) : r);
    const boxes = [];
    for (const node of element.childNodes) {
      if (node.nodeType !== Node.TEXT_NODE || !node.data.trim()) continue;
      range.selectNodeContents(node);
      boxes.push(...[...range.getClientRects()].map(inside).map(edges));
    }
    if (element.localName === 'select') boxes.push(edges(element.getBoundingClientRect()));
    return { large: size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700), boxes };
  });
}

// Runs in the page: holds every animation and transition where it is, or lets them
// go on again.
function holdMotion(hold) {
  for (const animation of document.getAnimations()) {
    if (hold) animation.pause();
    else animation.play();
  }
}

// A screenshot of the page once it has settled: the same picture twice in a row, and,
// when `unlike` is given, not that one, so that a change of the page is painted before
// it is measured (a screenshot may show a frame the engine drew before the change).
async function stillPicture(page, unlike) {
  let last = await page.screenshot();
  for (let tries = 0; tries < 50; tries += 1) {
    const next = await page.screenshot();
    if (next.equals(last) && !(unlike && next.equals(unlike.png))) return { ...decodePng(next), png: next };
    last = next;
  }
  throw new Error('the page never settled for a screenshot');
}

const luminance = (rgb) => {
  const [r, g, b] = rgb.map((c) => {
    const v = c / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};

export const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};

// The contrast of texts as drawn: two screenshots, with the texts and with them hidden.
// The pixels that differ are the glyphs; a text's colour is its glyph pixel that stands
// out most from what lies under it (a glyph's core, clear of anti-aliasing), and its
// contrast the lowest between that colour and what lies under any of its glyph pixels.
// Gives, for each selector, the ratio and the ratio the text needs.
export async function measuredContrasts(page, selectors) {
  const texts = await page.evaluate(textsOf, [selectors]);
  // The clouds drift behind the card for ever: with them and every other motion held,
  // what differs between the two pictures is the texts alone.
  await page.evaluate(holdMotion, true);
  const shown = await stillPicture(page);
  await page.evaluate(textsOf, [selectors, true]);
  const bare = await stillPicture(page, shown);
  await page.evaluate(textsOf, [selectors, false]);
  await page.evaluate(holdMotion, false);
  return texts.map(({ large, boxes }) => {
    const glyphs = [];
    for (const [left, top, right, bottom] of boxes) {
      for (let y = Math.max(0, top); y < Math.min(bottom, shown.height); y += 1) {
        for (let x = Math.max(0, left); x < Math.min(right, shown.width); x += 1) {
          const [ink, under] = [shown.rgb(x, y), bare.rgb(x, y)];
          if (ink.some((c, i) => Math.abs(c - under[i]) > 8)) glyphs.push([ink, under]);
        }
      }
    }
    const needed = large ? 3 : 4.5;
    if (glyphs.length === 0) return { ratio: 0, needed };
    const [colour] = glyphs.reduce((best, glyph) => (contrast(...glyph) > contrast(...best) ? glyph : best));
    const ratio = Math.min(...glyphs.map(([, under]) => contrast(colour, under)));
    return { ratio: Math.round(ratio * 100) / 100, needed };
  });
}
