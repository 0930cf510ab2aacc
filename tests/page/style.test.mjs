// The page's style against the oldest Safari a Mac of the supported systems may have:
// Safari 14.0, which macOS 11.0 to 11.2 shipped, opens the wizard where no Chromium
// browser is installed. doiuse looks up every property, value and selector in the
// caniuse data; each use it reports must be one that the page has a fallback for, or
// that Safari 14 draws the way the page uses it.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import { test } from 'node:test';

import doiuse from 'doiuse';
import postcss from 'postcss';

const PAGE = new URL('../../ui/index.html', import.meta.url);
const BROWSERS = ['safari >= 14'];

// feature, the use (the declaration, or a rule's selector) that is fine, and why.
const ACCEPTED = [
  ['css-overflow', /^overflow: (hidden|auto)$/, 'only `clip` and two-value `overflow` are missing'],
  ['css-gradients', /^background(-image)?: /, 'plain linear and radial gradients have drawn since Safari 7'],
  ['css-masks', /^(-webkit-)?mask-image: /, 'the -webkit- form stands next to the standard one'],
  ['css-appearance', /^(-webkit-)?appearance: none$/, 'the -webkit- form stands next to the standard one'],
  ['css-logical-props', /^(margin-inline-(start|end): |text-align: start$)/,
    'Safari 14 has the -start and -end margins and start alignment; it lacks `inset` and its logical forms'],
  ['css-unicode-bidi', /^unicode-bidi: isolate$/,
    'on the error detail, a block whose own direction already sets the base direction of its text'],
  ['css-focus-visible', /^([^,:]+:focus:not\(:focus-visible\)(, |$))+$/,
    'only to take a :focus ring back after a pointer: a browser without the selector drops the rule'],
];

async function pageStyle() {
  const html = await fs.readFile(PAGE, 'utf8');
  const styles = [...html.matchAll(/<style>([\s\S]*?)<\/style>/g)].map((match) => match[1]);
  assert.equal(styles.length, 1);
  return styles[0];
}

// Gives each use doiuse reports as "feature: use", the use being a declaration or,
// for a selector, the rule's selector list.
async function uses(css) {
  const found = [];
  await postcss([doiuse({
    browsers: BROWSERS,
    onFeatureUsage: ({ feature, usage }) => {
      const text = usage.type === 'decl' ? `${usage.prop}: ${usage.value}` : usage.selector ?? usage.toString();
      found.push({ feature, text: text.replace(/\s+/g, ' ').trim() });
    },
  })]).process(css, { from: undefined });
  return found;
}

function unexplained(found) {
  return found.filter(({ feature, text }) => !ACCEPTED.some(([id, use]) => id === feature && use.test(text)))
    .map(({ feature, text }) => `${feature}: ${text}`);
}

test("the page's style uses nothing that Safari 14 lacks without a fallback", async () => {
  assert.deepEqual(unexplained(await uses(await pageStyle())), []);
});

// The check must see what the page once had: flex gap and inset, Safari 15.4's
// :focus-visible alone, and a logical property that Safari 14 lacks; the pointer rule
// passes only whole.
test('the check reports what Safari 14 would miss', async () => {
  const css = `
    .row { display: flex; gap: 8px; }
    .cover { position: fixed; inset: 0; }
    .knob { inset-inline-start: 3px; }
    .btn:focus-visible { box-shadow: 0 0 0 3px #fff; }
    .opt:focus:not(:focus-visible), .btn:focus:not(:focus-visible) { box-shadow: none; }
    .opt:focus:not(:focus-visible), .btn:focus-visible { box-shadow: none; }`;
  assert.deepEqual(unexplained(await uses(css)), [
    'flexbox-gap: .row',
    'css-logical-props: inset: 0',
    'css-logical-props: inset-inline-start: 3px',
    'css-focus-visible: .btn:focus-visible',
    'css-focus-visible: .opt:focus:not(:focus-visible), .btn:focus-visible',
  ]);
});
