// The text catalogue as data, its look-up, and the legal line it gives in every language.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';
import { wizardSession } from './support/session.mjs';

const source = fs.readFileSync(
  path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui/i18n.js'), 'utf8');

// A fresh copy of the catalogue's names, as the page's scripts see them.
function loadCatalogue() {
  const context = vm.createContext({});
  vm.runInContext(source, context);
  return vm.runInContext(
    `({ K, L, LANG_NAMES, FEAT, PLATFORM_TEXTS, ERROR_TEXTS, SHORTCUT_TEXTS, DOWNGRADE_TEXTS,
      REMAINS_TEXTS, ASSISTIVE_TEXTS, strings })`, context);
}

// The service reports step and error keys by these positions; the order is the format.
const KEYS = [
  'welcome', 'sub', 'o_desktop', 'o_start', 'o_auto', 'o_games', 'o_launch', 'where', 'noadmin',
  'install', 'installing', 's_prep', 's_close', 's_copy', 's_cfg', 's_short', 's_reg', 's_done',
  'ready', 'ready_sub', 'launch', 'close', 'already', 'open', 'repair', 'update', 'uninstall',
  'un_title', 'un_sub', 'un_keep', 'cancel', 'u_close', 'u_short', 'u_reg', 'u_files', 'u_done',
  'u_bye', 'err', 'retry', 'e_dir', 'e_copy', 'e_bundle', 'mac_move', 'legal', 'terms', 'version',
  'opening',
];
// The steps' error messages beyond the rows' e_dir, e_copy and e_bundle.
const ERROR_KEYS = ['e_close', 'e_save', 'e_short', 'e_reg', 'e_folders', 'e_unshort', 'e_unreg', 'e_files'];
// Windows' done lines where the installation made no desktop icon.
const SHORTCUT_KEYS = ['ready_start', 'ready_none'];
// An older download over a newer copy: the sentence, the button, the question, its answer.
const DOWNGRADE_KEYS = ['d_vers', 'd_install', 'd_ask', 'd_replace'];
// What a removal that ended done left for the user to delete.
const REMAINS_KEYS = ['u_left'];
// Every key of a text set beyond the rows', in order.
const BESIDE_KEYS = [...ERROR_KEYS, ...SHORTCUT_KEYS, ...DOWNGRADE_KEYS, ...REMAINS_KEYS];
const CODES = [
  'tr', 'en', 'de', 'fr', 'es', 'pt', 'it', 'nl', 'ru', 'uk', 'pl', 'az', 'ar', 'fa', 'ur',
  'hi', 'id', 'ja', 'ko', 'zh', 'el', 'sv', 'ro', 'hu', 'cs', 'bg', 'vi', 'th', 'sq', 'ku',
];

test('30 rows of 47 filled fields, one {terms} each, the name kept, no markup', () => {
  const { K, L, LANG_NAMES, FEAT } = loadCatalogue();
  assert.deepEqual([...K], KEYS);
  assert.deepEqual(Object.keys(L), CODES);
  assert.deepEqual(Object.keys(LANG_NAMES), CODES);
  assert.deepEqual(Object.keys(FEAT), CODES);

  const english = L.en.split('|');
  for (const code of CODES) {
    const fields = L[code].split('|');
    assert.equal(fields.length, 47, code);
    fields.forEach((field, i) => {
      const where = `${code}.${K[i]}`;
      assert.ok(field.trim() !== '' && field === field.trim(), `${where} is empty or padded`);
      assert.doesNotMatch(field, /[<>\n\r]/, where);
      assert.equal(field.split('{terms}').length - 1, K[i] === 'legal' ? 1 : 0, where);
      if (english[i].includes('Mirvane')) assert.ok(field.includes('Mirvane'), `${where} drops the name`);
    });
    assert.equal(FEAT[code].length, 3, code);
    assert.ok(FEAT[code].every((chip) => chip.trim() !== ''), code);
    assert.match(FEAT[code][2], /^\S.* \u00b7 \S+$/, `${code}: chess · okey`);
  }
  const en = Object.fromEntries(K.map((key, i) => [key, english[i]]));
  assert.ok(en.sub.includes('\u2014') && en.installing.endsWith('\u2026') && en.opening.endsWith('\u2026'));
  assert.ok([en.o_games, en.e_dir, en.e_copy].every((text) => text.includes("'")));
});

test('the look-up fills what a row lacks from English', () => {
  const english = loadCatalogue().strings('en');
  assert.equal(Object.keys(english).length, 47 + BESIDE_KEYS.length);
  const cases = [
    // name, change to the catalogue, code asked for, keys expected in English
    ['an unknown code', () => {}, 'xx', KEYS],
    ['the empty code', () => {}, '', KEYS],
    ['a row of 46 fields', (L) => { L.de = L.de.split('|').slice(0, 46).join('|'); }, 'de', ['opening']],
    ['a row of 48 fields', (L) => { L.de += '|extra'; }, 'de', []],
    ['an empty field', (L) => { L.de = L.de.replace('|Installieren|', '||'); }, 'de', ['install']],
  ];
  for (const [name, change, code, inEnglish] of cases) {
    const catalogue = loadCatalogue();
    const german = catalogue.strings('de');
    change(catalogue.L);
    const set = catalogue.strings(code);
    assert.deepEqual(Object.keys(set), [...KEYS, ...BESIDE_KEYS], name);
    for (const key of KEYS) {
      assert.equal(set[key], inEnglish.includes(key) ? english[key] : german[key], `${name}: ${key}`);
    }
  }
});

// What only assistive technology speaks: the selector's name, a passed step's state,
// the error detail box's name, each in every language, in words of that language.
test('the spoken words, in every language', () => {
  const { ASSISTIVE_TEXTS } = loadCatalogue();
  assert.deepEqual(Object.keys(ASSISTIVE_TEXTS), ['language', 'done', 'details']);
  for (const [key, texts] of Object.entries(ASSISTIVE_TEXTS)) {
    assert.deepEqual(Object.keys(texts), CODES, key);
    for (const code of CODES) {
      const where = `${key}.${code}`;
      assert.ok(texts[code].trim() !== '' && texts[code] === texts[code].trim(), `${where} is empty or padded`);
      assert.doesNotMatch(texts[code], /[<>|\n\r]/, where);
      if (code !== 'en') assert.notEqual(texts[code], texts.en, `${where} is the English word`);
    }
  }
});

// The rows speak of the shortcuts an installation on Windows makes; a Mac makes none,
// and the page there takes the Mac's own wordings of those texts.
test("the Mac's own wordings, in every language, where the rows speak of shortcuts", () => {
  const { K, L, PLATFORM_TEXTS, strings } = loadCatalogue();
  assert.deepEqual(Object.keys(PLATFORM_TEXTS), ['mac']);
  const mac = PLATFORM_TEXTS.mac;
  assert.deepEqual(Object.keys(mac), ['ready_sub', 'un_sub']);
  for (const key of Object.keys(mac)) {
    assert.deepEqual(Object.keys(mac[key]), CODES, key);
    for (const code of CODES) {
      const text = mac[key][code];
      const where = `mac.${key}.${code}`;
      assert.ok(text.trim() !== '' && text === text.trim(), `${where} is empty or padded`);
      assert.doesNotMatch(text, /[<>|\n\r]/, where);
      assert.equal(strings(code, 'mac')[key], text, where);
      assert.equal(strings(code)[key], L[code].split('|')[K.indexOf(key)], `${code}.${key} of the row`);
      assert.notEqual(text, strings(code)[key], where);
    }
  }
  assert.equal(mac.ready_sub.en, 'Open it anytime from Launchpad or your Applications folder.');
  assert.equal(strings('en').ready_sub, 'Open it anytime from the Mirvane icon on your desktop.');
  assert.equal(strings('en').un_sub,
    'The app, shortcuts and system entries will be removed. Your account and messages stay safe on the server.');
  assert.equal(mac.un_sub.en,
    'The app and its system entries will be removed. Your account and messages stay safe on the server.');
  // Every other text is the row's; a language the table lacks takes its English
  // wording; an unknown platform, the rows alone.
  for (const key of K.filter((k) => !(k in mac))) assert.equal(strings('de', 'mac')[key], strings('de')[key], key);
  delete mac.ready_sub.de;
  assert.equal(strings('de', 'mac').ready_sub, mac.ready_sub.en);
  assert.deepEqual(strings('de', 'windows'), strings('de'));
  assert.deepEqual(strings('de', 'constructor'), strings('de'));
});

// A failed step names a message of the catalogue, never a step label: the rows' e_
// fields, or these, kept beside the rows in every language.
test('the error messages of the steps, in every language, found as the rows\' are', () => {
  const { L, ERROR_TEXTS, strings } = loadCatalogue();
  assert.deepEqual(Object.keys(ERROR_TEXTS), ERROR_KEYS);
  for (const key of ERROR_KEYS) {
    assert.deepEqual(Object.keys(ERROR_TEXTS[key]), CODES, key);
    const texts = new Set();
    for (const code of CODES) {
      const text = ERROR_TEXTS[key][code];
      const where = `${key}.${code}`;
      assert.ok(text.trim() !== '' && text === text.trim(), `${where} is empty or padded`);
      assert.doesNotMatch(text, /[<>|\n\r]/, where);
      if (ERROR_TEXTS[key].en.includes('Mirvane')) assert.ok(text.includes('Mirvane'), `${where} drops the name`);
      assert.equal(strings(code)[key], text, where);
      assert.equal(strings(code, 'mac')[key], text, where);
      texts.add(text);
    }
    // A text left in English in another language would show as the same text.
    assert.equal(texts.size, CODES.length, `${key}: a language repeats another's text`);
  }
  // A language the table lacks takes the English message.
  delete ERROR_TEXTS.e_save.de;
  assert.equal(strings('de').e_save, ERROR_TEXTS.e_save.en);
  assert.ok(Object.keys(L).every((code) => L[code].split('|').length === 47));
});

// Windows' done lines for an installation without the desktop icon, and what a
// removal left for the user to delete, beside the rows: every language says them in
// its own words, and the look-up gives them on any platform (the page chooses them on
// Windows alone).
test("Windows' done lines by the shortcuts made, and what a removal left, in every language", () => {
  const catalogue = loadCatalogue();
  const { SHORTCUT_TEXTS, REMAINS_TEXTS, strings } = catalogue;
  for (const [name, keys] of [['SHORTCUT_TEXTS', SHORTCUT_KEYS], ['REMAINS_TEXTS', REMAINS_KEYS]]) {
    const table = catalogue[name];
    assert.deepEqual(Object.keys(table), keys, name);
    for (const key of keys) {
      assert.deepEqual(Object.keys(table[key]), CODES, key);
      for (const code of CODES) {
        const text = table[key][code];
        const where = `${key}.${code}`;
        assert.ok(text.trim() !== '' && text === text.trim(), `${where} is empty or padded`);
        assert.doesNotMatch(text, /[<>|{}\n\r]/, where);
        if (code !== 'en') assert.notEqual(text, table[key].en, `${where} is the English text`);
        for (const platform of [undefined, 'windows', 'mac']) assert.equal(strings(code, platform)[key], text, where);
        assert.notEqual(text, strings(code).ready_sub, `${where} speaks of the desktop icon`);
      }
    }
  }
  assert.equal(SHORTCUT_TEXTS.ready_start.en, 'Open it anytime from the Start menu.');
  delete SHORTCUT_TEXTS.ready_none.de;
  assert.equal(strings('de', 'windows').ready_none, SHORTCUT_TEXTS.ready_none.en);
  delete REMAINS_TEXTS.u_left.de;
  assert.equal(strings('de', 'windows').u_left, REMAINS_TEXTS.u_left.en);
});

// The downgrade's texts: every language fills them; the sentence and the question
// hold each version's place once, the others none.
test("the downgrade's texts, in every language, with both versions' places", () => {
  const { DOWNGRADE_TEXTS, strings } = loadCatalogue();
  assert.deepEqual(Object.keys(DOWNGRADE_TEXTS), DOWNGRADE_KEYS);
  const count = (text, place) => text.split(place).length - 1;
  for (const key of DOWNGRADE_KEYS) {
    assert.deepEqual(Object.keys(DOWNGRADE_TEXTS[key]), CODES, key);
    const places = ['d_vers', 'd_ask'].includes(key) ? 1 : 0;
    for (const code of CODES) {
      const text = DOWNGRADE_TEXTS[key][code];
      const where = `${key}.${code}`;
      assert.ok(text.trim() !== '' && text === text.trim(), `${where} is empty or padded`);
      assert.doesNotMatch(text, /[<>|\n\r]/, where);
      if (code !== 'en') assert.notEqual(text, DOWNGRADE_TEXTS[key].en, `${where} is the English text`);
      assert.deepEqual([count(text, '{version}'), count(text, '{installed}')], [places, places], where);
      assert.doesNotMatch(text.replace(/\{version\}|\{installed\}/g, ''), /[{}]/, where);
      assert.equal(strings(code, 'windows')[key], text, where);
    }
  }
});

test('every language shows its legal line with exactly one link, where {terms} stands', async (t) => {
  const { wizard, browser, origin } = await wizardSession(t);
  const page = await browser.open(wizard.address);
  for (const code of CODES) {
    await page.selectOption('#lang', code);
    const shown = await page.evaluate(() => {
      const line = document.querySelector('.legal');
      return {
        parts: [...line.childNodes].map((node) => (node.nodeName === 'A' ? `[${node.textContent}]` : node.textContent)),
        links: line.querySelectorAll('a').length,
      };
    });
    const texts = await page.evaluate((c) => strings(c), code);
    const [before, after] = texts.legal.split('{terms}');
    assert.deepEqual(shown, { parts: [before, `[${texts.terms}]`, after], links: 1 }, code);
  }
  browser.assertClean(origin);
});
