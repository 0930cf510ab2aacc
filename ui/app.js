// The setup wizard page: reads the info document, shows the options (or, where a
// copy is installed already, its update, opening and removal), runs the installation
// or the removal while following its progress, and reports the outcome.
// Every text reaches the document through textContent, never as markup.
(() => {
  'use strict';

  const SVG_NS = 'http://www.w3.org/2000/svg';
  const CIRC = 439.8; // 2π·70, the ring's circumference
  const POLL_MS = 300;
  const HEARTBEAT_MS = 2000;
  const DONE_DELAY_MS = 450;
  const RTL = new Set(['ar', 'fa', 'ur']);
  // What each platform's installation offers and does, by the info document's
  // `platform`; a platform the page does not know gets the Mac's.
  const SWITCHES = {
    mac: [['autostart', 'o_auto'], ['games', 'o_games'], ['launch', 'o_launch']],
    windows: [['autostart', 'o_auto'], ['games', 'o_games'], ['desktop', 'o_desktop'], ['startmenu', 'o_start'],
      ['launch', 'o_launch']],
  };
  const STEPS = {
    mac: { install: ['s_prep', 's_copy', 's_cfg', 's_reg'], uninstall: ['u_close', 'u_reg', 'u_files'] },
    windows: {
      install: ['s_prep', 's_close', 's_copy', 's_cfg', 's_short', 's_reg', 's_done'],
      uninstall: ['u_close', 'u_short', 'u_reg', 'u_files'],
    },
  };
  // The status line of a progress view until its first step is reported.
  const STARTING = { install: 'installing', uninstall: 'u_close' };
  const CONFETTI_COLOURS = ['#ffffff', '#d4d4da', '#8e8e98', '#f4f4f5'];
  const CONFETTI_FRAMES = 110;

  // Line icons on a 24-unit grid, one path per stroke group.
  const FOLDER = 'M3.5 7a2 2 0 0 1 2-2h4l2 2h7a2 2 0 0 1 2 2v8.5a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2z';
  const ICON = {
    autostart: ['M12 3v8', 'M16.95 8.05A7 7 0 1 1 7.05 8.05'],
    games: [
      'M7.5 7h9a4.5 4.5 0 0 1 4.5 4.5v2.2a3.3 3.3 0 0 1-5.9 2L14.3 15H9.7l-.8.7a3.3 3.3 0 0 1-5.9-2v-2.2A4.5 4.5 0 0 1 7.5 7z',
      'M8 9.8v3.4M6.3 11.5h3.4', 'M15.5 10.6h.01M17.6 12.4h.01',
    ],
    launch: ['M5 12h14', 'M13 6l6 6-6 6'],
    desktop: ['M4 4.5h16a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1v-10a1 1 0 0 1 1-1z', 'M12 16.5v3.5M8.5 20h7'],
    startmenu: ['M4 4h6.5v6.5H4z', 'M13.5 4H20v6.5h-6.5z', 'M4 13.5h6.5V20H4z', 'M13.5 13.5H20V20h-6.5z'],
    folder: [FOLDER],
    shield: ['M12 3l7 3v5c0 4.6-3 8.4-7 10-4-1.6-7-5.4-7-10V6z', 'M9 12l2.2 2.2L15.5 10'],
    keep: [FOLDER, 'M9 13.2l2.2 2.2L15.5 11'],
    voice: ['M12 3a3 3 0 0 1 3 3v5a3 3 0 0 1-6 0V6a3 3 0 0 1 3-3z', 'M5.5 11a6.5 6.5 0 0 0 13 0', 'M12 17.5V21M9 21h6'],
    film: [
      'M5 4h14a1 1 0 0 1 1 1v14a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1z',
      'M8 4v16M16 4v16', 'M4 8h4M4 12h4M4 16h4M16 8h4M16 12h4M16 16h4',
    ],
    chess: [
      'M12 2.5v4M10 4.5h4',
      'M7 11c0-2.2 2.2-3.5 5-3.5s5 1.3 5 3.5c0 1.9-1.5 3.2-2 6H9c-.5-2.8-2-4.1-2-6z',
      'M8 17.5h8M6.5 20.5h11',
    ],
    older: ['M3.5 12a8.5 8.5 0 1 0 2.5-6L3.5 8.5', 'M3.5 3.5v5h5', 'M12 7.5V12l3 2'],
    tick: ['M5 12.5l4.5 4.5L19 7.5'],
    cross: ['M6.5 6.5l11 11M17.5 6.5l-11 11'],
  };

  const params = new URLSearchParams(location.search);
  const token = params.get('t') || '';
  let mode = params.get('mode') || 'install';
  let I = {};
  let S = {};
  let lang = 'en';
  let opts = {};
  let removal = { keep: true }; // the options of the removal
  let task = 'install'; // what the progress view follows: "install" or "uninstall"
  let first = 'install'; // the view the page came in on, where Try again and Cancel lead
  let poll = 0;
  let heartbeat = 0;
  let prevStep = '';
  let burst = 0;
  let shownPct = 0; // the progress the ring shows, so that an unchanged answer writes nothing
  let keyOnSelector = false; // the selector was last worked by key rather than by pointer
  let launching = false; // the installation that runs starts the app once it is done
  let made = {}; // the options the last installation ran with: the shortcuts it made
  let ending = false; // the wizard has accepted an action that ends it

  const $ = (id) => document.getElementById(id);
  const hasOwn = (o, k) => Object.prototype.hasOwnProperty.call(o, k);
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const known = (code) => typeof code === 'string' && hasOwn(L, code);
  const text = (key) => (hasOwn(S, key) ? S[key] : '');
  const platformOf = (table) => (hasOwn(table, I.platform) ? table[I.platform] : table.mac);

  function el(tag, props, ...children) {
    const node = document.createElement(tag);
    Object.assign(node, props);
    node.append(...children);
    return node;
  }

  function withAttributes(node, attributes) {
    for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
    return node;
  }

  // The words that only assistive technology speaks, in the language in effect.
  const spoken = (key) => ASSISTIVE_TEXTS[key][lang] || ASSISTIVE_TEXTS[key].en;

  // Text that a screen reader reads and the eye does not see.
  const unseen = () => el('span', { className: 'sr' });

  // The element a view's first draw puts the focus on: its heading, or in the progress
  // view its status line, so that the view is announced once by what it is. Focused by
  // script alone, it stays out of the Tab order.
  const focusTarget = (node) => withAttributes(node, { tabindex: '-1', 'data-focus': '' });

  function icon(name, className) {
    const svg = document.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('viewBox', '0 0 24 24');
    svg.setAttribute('aria-hidden', 'true');
    if (className) svg.setAttribute('class', className);
    for (const d of ICON[name]) {
      const path = document.createElementNS(SVG_NS, 'path');
      path.setAttribute('d', d);
      path.setAttribute('pathLength', '1');
      svg.append(path);
    }
    return svg;
  }

  async function api(name, body) {
    const url = '/api/' + name + '?t=' + encodeURIComponent(token);
    const init = body === undefined
      ? {}
      : { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) };
    const res = await fetch(url, init);
    return res.json();
  }

  const quietly = (promise) => promise.catch(() => {});

  // ---- Language ----

  function storedLang() {
    try {
      return localStorage.getItem('mv_lang');
    } catch {
      return null;
    }
  }

  function initialLang() {
    const stored = storedLang();
    if (known(stored)) return stored;
    const source = [I.lang, navigator.language, 'en'].find((v) => typeof v === 'string' && v !== '');
    const code = source.slice(0, 2).toLowerCase();
    return known(code) ? code : 'en';
  }

  // Each language's name is spoken in that language. A change made with the keys
  // leaves the focus on the selector, so that the keyboard can walk the list; a pick
  // with the pointer ends there and sends the focus back to the view.
  function fillSelector(chosen) {
    const select = $('lang');
    for (const code of Object.keys(L)) {
      select.append(el('option', { value: code, lang: code, textContent: LANG_NAMES[code] || code }));
    }
    select.value = known(chosen) ? chosen : 'en';
    select.addEventListener('keydown', () => { keyOnSelector = true; });
    select.addEventListener('mousedown', () => { keyOnSelector = false; });
    select.addEventListener('change', () => setLang(select.value, keyOnSelector));
  }

  function setLang(code, keepFocus = false) {
    lang = known(code) ? code : 'en';
    S = strings(lang, I.platform);
    document.documentElement.lang = lang;
    document.documentElement.dir = RTL.has(lang) ? 'rtl' : 'ltr';
    try {
      localStorage.setItem('mv_lang', lang);
    } catch {
      // Storage may be unavailable; the choice then lasts only for this page.
    }
    $('lang').setAttribute('aria-label', spoken('language'));
    renderHero();
    render(keepFocus);
  }

  // ---- Hero ----

  function renderHero() {
    $('h1').textContent = text('welcome');
    $('sub').textContent = text('sub');
    const chips = (isObject(FEAT) && FEAT[lang]) || FEAT.en;
    $('feats').replaceChildren(
      ...['voice', 'film', 'chess'].map((name, i) => el('span', { className: 'chip' }, icon(name, 'ico'), chips[i])));
    $('ver').textContent = text('version') + ' ' + (I.version == null ? '' : String(I.version));
  }

  // ---- Card ----

  // Draws the view of `mode` and, unless told to keep it where it is, moves the focus
  // to it: the install view's Install button, any other view's heading or status line.
  function render(keepFocus = false) {
    $('logo').classList.toggle('busy', mode === 'run');
    const card = $('card');
    const view = VIEWS[mode];
    card.replaceChildren(...(view ? [view()] : []));
    const terms = $('terms');
    if (terms) terms.addEventListener('click', openTerms);
    card.classList.remove('fade');
    void card.offsetWidth; // restart the fade-in animation
    card.classList.add('fade');
    // The removal's own button is never the one a stray Enter presses: the uninstall
    // view's focus is on its heading.
    const target = mode === 'install' ? $('go') : card.querySelector('[data-focus]');
    if (target && !keepFocus) target.focus();
    if (mode === 'done') confetti();
  }

  // The site address comes from the service; only a web address may become a window.
  function termsAddress() {
    if (typeof I.site !== 'string' || I.site === '') return '';
    try {
      const url = new URL(I.site + '/legal#kosullar');
      return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : '';
    } catch {
      return '';
    }
  }

  function openTerms(event) {
    event.preventDefault();
    const address = termsAddress();
    if (address) window.open(address, '_blank', 'noopener,noreferrer');
  }

  function installView() {
    const go = el('button', { id: 'go', type: 'button', className: 'btn', textContent: text('install') });
    go.addEventListener('click', () => start('install', opts));
    return el('div', { className: 'view install' + compact() },
      ...installSwitches(),
      ...notice(false),
      el('div', { className: 'grow' }),
      go,
      legalLine());
  }

  function installSwitches() {
    return platformOf(SWITCHES).map(([name, key]) => switchRow(name, key, opts));
  }

  // More than the Mac's three switches close up their rows.
  function compact() {
    return platformOf(SWITCHES).length > SWITCHES.mac.length ? ' many' : '';
  }

  // Below the switches: on a Mac that the copy moves to Applications, on Windows where
  // a first installation puts it and that it needs no admin rights. An installed copy
  // stays where it is: its view, a heading taller, shows no place.
  function notice(installed) {
    if (I.platform === 'mac') return [el('div', { className: 'note', textContent: text('mac_move') })];
    if (I.platform === 'windows' && !installed) return [installLocation()];
    return [];
  }

  // The folder as Windows users read it, with backslashes, and free to wrap after any
  // of them.
  function installLocation() {
    const folders = typeof I.dir === 'string' ? I.dir.split('/') : [];
    const path = folders.flatMap((name, i) => (i === 0 ? [name] : ['\\', el('wbr', {}), name]));
    return el('div', { id: 'where', className: 'where' },
      el('span', { className: 'tile' }, icon('folder', 'ico')),
      el('div', { className: 'place' },
        el('div', { className: 'wl', textContent: text('where') }),
        el('div', { id: 'dir', className: 'dir', dir: 'ltr' }, ...path),
        el('div', { className: 'na' }, icon('shield', 'ico'), el('span', { textContent: text('noadmin') }))));
  }

  // How version a compares with version b, both dotted numbers: above 0 when a is
  // newer, 0 when they are the same, below 0 when a is older; NaN when either is
  // missing or of another form, which is neither newer, nor older, nor the same.
  function compareVersions(a, b) {
    const parts = (v) => (typeof v === 'string' && /^\d+(\.\d+)*$/.test(v) ? v.split('.').map(Number) : null);
    const [x, y] = [parts(a), parts(b)];
    if (!x || !y) return NaN;
    for (let i = 0; i < Math.max(x.length, y.length); i += 1) {
      const d = (x[i] || 0) - (y[i] || 0);
      if (d !== 0) return d;
    }
    return 0;
  }

  const ownVersion = () => (I.version == null ? '' : String(I.version));
  const installedVersion = () => (typeof I.installed_version === 'string' ? I.installed_version : '');

  // This download is older than the installed copy: installing it puts back an older
  // version, which the page says, and asks about, before it does.
  const downgrade = () => compareVersions(I.version, I.installed_version) < 0;

  // The text of key with its {version} and {installed} filled in, each number kept
  // left to right inside a sentence of either direction.
  function withVersions(key) {
    const numbers = { '{version}': ownVersion(), '{installed}': installedVersion() };
    return text(key).split(/(\{version\}|\{installed\})/).map((part) => (hasOwn(numbers, part)
      ? el('bdi', { dir: 'ltr', textContent: numbers[part] }) : part));
  }

  // The installed copy's version next to this one's, as numbers run: left to right;
  // one version where both are the same; in words where this one is the older.
  function versions() {
    if (downgrade()) return el('p', { className: 'vers' }, ...withVersions('d_vers'));
    const installed = installedVersion();
    const both = installed !== '' && compareVersions(installed, ownVersion()) !== 0;
    return el('p', { className: 'vers' }, text('version') + ' ',
      el('bdi', { dir: 'ltr', textContent: both ? installed + ' \u2192 ' + ownVersion() : ownVersion() }));
  }

  // The main button says what it does: update, repair, or put back the older version,
  // which asks first.
  function alreadyView() {
    const older = downgrade();
    const label = older ? 'd_install' : compareVersions(I.version, I.installed_version) > 0 ? 'update' : 'repair';
    const go = el('button', { id: 'go', type: 'button', className: 'btn', textContent: text(label) });
    go.addEventListener('click', () => {
      if (!older) {
        start('install', opts);
        return;
      }
      mode = 'downgrade';
      render();
    });
    const said = waitingStatus();
    const open = waitingButton('op', 'btn ghost', 'open', said, 'open');
    const remove = el('button', { id: 'un', type: 'button', className: 'quiet', textContent: text('uninstall') });
    remove.addEventListener('click', () => {
      mode = 'uninstall';
      render();
    });
    return el('div', { className: 'view install already' + compact() },
      focusTarget(el('h2', { className: 'head', textContent: text('already') })),
      versions(),
      ...installSwitches(),
      ...notice(true),
      el('div', { className: 'grow' }),
      el('div', { className: 'pair' }, go, open),
      remove,
      legalLine(),
      said);
  }

  function uninstallView() {
    const go = el('button', { id: 'ub', type: 'button', className: 'btn danger', textContent: text('uninstall') });
    go.addEventListener('click', () => start('uninstall', removal));
    const cancel = el('button', { id: 'ca', type: 'button', className: 'btn ghost', textContent: text('cancel') });
    cancel.addEventListener('click', () => {
      // Started for the removal alone, the page has no view before this one.
      if (first === 'uninstall') {
        closeWindow();
        return;
      }
      mode = first;
      render();
    });
    return el('div', { className: 'view install uninstall' },
      focusTarget(el('h2', { className: 'head', textContent: text('un_title') })),
      el('p', { className: 'lead', textContent: text('un_sub') }),
      switchRow('keep', 'un_keep', removal),
      el('div', { className: 'grow' }),
      el('div', { className: 'acts' }, go, cancel));
  }

  // The question before an older version replaces the newer one, naming both. Its
  // heading is the question and takes the focus: a stray Enter replaces nothing.
  // Cancel leads back with the switches as they were.
  function downgradeView() {
    const replace = el('button', { id: 'rp', type: 'button', className: 'btn', textContent: text('d_replace') });
    replace.addEventListener('click', () => start('install', opts));
    const cancel = el('button', { id: 'ca', type: 'button', className: 'btn ghost', textContent: text('cancel') });
    cancel.addEventListener('click', () => {
      mode = 'already';
      render();
    });
    const view = endView('ask', 'older', withVersions('d_ask'));
    view.append(el('div', { className: 'acts' }, replace, cancel));
    return view;
  }

  // A switch for the option name of the map, labelled with the text of key.
  function switchRow(name, key, map) {
    const label = el('span', { className: 'lbl', id: 'lbl-' + name, textContent: text(key) });
    const row = el('div', { className: 'opt', tabIndex: 0 },
      el('span', { className: 'tile' }, icon(name, 'ico')),
      label,
      el('span', { className: 'sw' }, el('span', { className: 'knob' })));
    row.dataset.o = name;
    row.setAttribute('role', 'switch');
    row.setAttribute('aria-labelledby', label.id);
    const show = () => {
      row.classList.toggle('on', map[name] === true);
      row.setAttribute('aria-checked', String(map[name] === true));
    };
    const flip = () => {
      map[name] = map[name] !== true;
      show();
    };
    row.addEventListener('click', flip);
    row.addEventListener('keydown', (event) => {
      if (event.key !== ' ' && event.key !== 'Enter') return;
      event.preventDefault();
      flip();
    });
    show();
    return row;
  }

  function legalLine() {
    const sentence = text('legal');
    const at = sentence.indexOf('{terms}');
    if (at < 0) return el('p', { className: 'legal', textContent: sentence });
    const link = el('a', { id: 'terms', textContent: text('terms') });
    const address = termsAddress();
    if (address) link.href = address;
    return el('p', { className: 'legal' },
      sentence.slice(0, at), link, sentence.slice(at + '{terms}'.length));
  }

  function progressView() {
    const ring = document.createElementNS(SVG_NS, 'svg');
    ring.setAttribute('viewBox', '0 0 160 160');
    ring.setAttribute('aria-hidden', 'true');
    for (const cls of ['track', 'arc']) {
      const circle = document.createElementNS(SVG_NS, 'circle');
      circle.setAttribute('class', cls);
      circle.setAttribute('cx', '80');
      circle.setAttribute('cy', '80');
      circle.setAttribute('r', '70');
      ring.append(circle);
    }
    const bar = ring.lastChild;
    bar.id = 'bar';
    bar.setAttribute('transform', 'rotate(-90 80 80)'); // start at the top, fill clockwise
    bar.style.strokeDasharray = String(CIRC);
    bar.style.strokeDashoffset = String(CIRC);
    // Each step says it is done in words hidden from the eye, which sees its tick.
    const steps = platformOf(STEPS)[task].map((key) => {
      const marker = withAttributes(el('span', { className: 'mk' }, icon('tick')), { 'aria-hidden': 'true' });
      const item = el('li', {}, marker, el('span', { textContent: text(key) }), unseen());
      item.dataset.k = key;
      return item;
    });
    shownPct = 0;
    // The ring is one progress bar named by the status line; the status line alone is
    // announced as it changes.
    const meter = withAttributes(el('div', { id: 'meter', className: 'ring' }, ring,
      el('div', { className: 'num' }, el('span', { id: 'pc', textContent: '0' }), el('small', { textContent: '%' }))),
    {
      role: 'progressbar', 'aria-valuemin': '0', 'aria-valuemax': '100', 'aria-valuenow': '0', 'aria-labelledby': 'st',
    });
    return el('div', { className: 'view run' },
      meter,
      focusTarget(withAttributes(el('div', { id: 'st', textContent: text(STARTING[task]) }), { role: 'status' })),
      el('ul', { className: 'steps' + (steps.length > STEPS.mac.install.length ? ' many' : '') }, ...steps));
  }

  // A view centred on its mark and heading; heading is the heading's text, or its
  // pieces.
  function endView(sealClass, mark, heading, ...rest) {
    return el('div', { className: 'view end' },
      el('div', { className: 'mid' },
        el('div', { className: 'seal ' + sealClass }, icon(mark)),
        focusTarget(el('h2', { id: 'eh' }, ...[].concat(heading))),
        ...rest));
  }

  // A status line that only a screen reader reads, for what a button's wait says.
  function waitingStatus() {
    return withAttributes(unseen(), { role: 'status' });
  }

  // A button whose action ends the wizard. Pressed, it says so and waits for the end;
  // it keeps its focus, where a disabled button would drop it, and ignores a second
  // press, which would start a second copy.
  function waitingButton(id, className, key, said, action) {
    const button = el('button', { id, type: 'button', className, textContent: text(key) });
    button.addEventListener('click', () => {
      if (button.getAttribute('aria-disabled') === 'true') return;
      button.textContent = text('opening');
      button.setAttribute('aria-disabled', 'true');
      said.textContent = text('opening');
      quietly(endingAction(action));
    });
    return button;
  }

  // An action after which the wizard ends, shortly after its answer.
  function endingAction(action) {
    return api('do', { action }).then(() => {
      ending = true;
    });
  }

  // The window goes with the wizard, whether or not the wizard still answers.
  function closeWindow() {
    endingAction('close').then(() => window.close(), wizardGone);
  }

  // Once the wizard has ended nothing is left to call: the timers stop and the page
  // asks the browser to close its window. A browser may refuse (a tab of the default
  // browser): the page then stays on its last view, quietly.
  function wizardGone() {
    clearInterval(heartbeat);
    stopProgress();
    window.close();
  }

  function closeButton() {
    const button = el('button', { id: 'cl', type: 'button', className: 'btn ghost', textContent: text('close') });
    button.addEventListener('click', closeWindow);
    return button;
  }

  function doneView() {
    const said = waitingStatus();
    const launch = waitingButton('la', 'btn', 'launch', said, 'launch');
    const view = endView('good', 'tick', text('ready'),
      el('p', { className: 'txt', textContent: text(whereToOpen()) }));
    view.append(el('div', { className: 'acts' }, launch, closeButton()), said);
    return view;
  }

  // Where the done view sends the user to open the app. On Windows that is what the
  // installation made: the desktop icon the row speaks of, the Start menu alone, or
  // neither shortcut; the Mac's copy is in Launchpad and Applications whatever the
  // choices.
  function whereToOpen() {
    if (I.platform !== 'windows' || made.desktop === true) return 'ready_sub';
    return made.startmenu === true ? 'ready_start' : 'ready_none';
  }

  // After the removal: a farewell, and nothing to celebrate. When a file could not
  // go (Windows' moved copy, when its helper could not start), the view says so and
  // shows its path, and the heading, focused as the view appears, is read with it.
  function removedView() {
    const left = typeof I.left === 'string' ? I.left : '';
    const view = endView('good', 'tick', text('u_done'),
      el('p', { className: 'txt', textContent: text('u_bye') }),
      ...(left ? [el('p', { id: 'left', className: 'txt', textContent: text('u_left') }), detailBox(left)] : []));
    if (left) view.querySelector('#eh').setAttribute('aria-describedby', 'left');
    view.append(el('div', { className: 'acts' }, closeButton()));
    return view;
  }

  // The detail box scrolls: it takes the focus so that the keyboard can scroll it.
  function detailBox(detail) {
    return withAttributes(
      el('div', { id: 'detail', className: 'detail', dir: 'ltr', textContent: detail }),
      { tabindex: '0', role: 'region', 'aria-label': spoken('details') });
  }

  function errorView() {
    const [key = '', detail = ''] = (typeof I.error === 'string' ? I.error : '').split('|');
    const retry = el('button', { id: 're', type: 'button', className: 'btn', textContent: text('retry') });
    retry.addEventListener('click', () => {
      mode = task === 'uninstall' ? 'uninstall' : first;
      render();
    });
    const box = detail && detailBox(detail);
    const view = endView('bad', 'cross', text('err'),
      el('p', { id: 'why', className: 'txt', textContent: text(key) }),
      ...(box ? [box] : []));
    // The heading, focused as the view appears, is read with the reason.
    if (text(key)) view.querySelector('#eh').setAttribute('aria-describedby', 'why');
    view.append(el('div', { className: 'acts' }, retry, closeButton()));
    return view;
  }

  const VIEWS = {
    install: installView, already: alreadyView, downgrade: downgradeView, uninstall: uninstallView,
    run: progressView, done: doneView, removed: removedView, error: errorView,
  };

  // ---- Installation and removal ----

  // Runs the action ("install" or "uninstall") with a copy of its options.
  function start(action, options) {
    task = action;
    launching = action === 'install' && options.launch === true;
    if (action === 'install') made = { ...options };
    mode = 'run';
    prevStep = '';
    render();
    quietly(api('do', { action, opts: { ...options } }));
    clearInterval(poll);
    const timer = setInterval(() => followProgress(timer), POLL_MS);
    poll = timer;
  }

  function stopProgress() {
    clearInterval(poll);
    poll = 0;
  }

  async function followProgress(timer) {
    let status;
    try {
      status = await api('status');
    } catch {
      return;
    }
    // Calls overlap: an answer that arrives after its timer was stopped must not
    // move the page a second time to the done or error view.
    if (timer !== poll || !isObject(status)) return;
    showProgress(Number(status.pct) || 0);
    const step = typeof status.step === 'string' ? status.step : '';
    if (step !== '' && step !== prevStep) {
      prevStep = step;
      const st = $('st');
      if (st && text(step)) st.textContent = text(step);
      markSteps(step);
    }
    if (typeof status.error === 'string' && status.error !== '') {
      stopProgress();
      I.error = status.error;
      mode = 'error';
      render();
    } else if (status.done === true) {
      stopProgress();
      I.left = status.left;
      // The wizard then starts the app and ends.
      if (launching) ending = true;
      markSteps('');
      setTimeout(() => {
        mode = task === 'uninstall' ? 'removed' : 'done';
        renderHero();
        render();
      }, DONE_DELAY_MS);
    }
  }

  // The ring, its number and the progress bar's value change only when the progress
  // does: a screen reader hears of a value, not of every answer.
  function showProgress(pct) {
    const bar = $('bar');
    if (!bar || pct === shownPct) return;
    const rounded = String(Math.round(pct));
    if (rounded !== String(Math.round(shownPct))) {
      $('pc').textContent = rounded;
      $('meter').setAttribute('aria-valuenow', rounded);
    }
    shownPct = pct;
    bar.style.strokeDashoffset = String(CIRC * (1 - Math.min(100, pct) / 100));
  }

  // The current step is marked "now" and is the current one to assistive technology,
  // those before it "ok" and said to be done; a step outside the list (the final one)
  // marks them all passed.
  function markSteps(step) {
    const items = [...$('card').querySelectorAll('[data-k]')];
    const at = items.findIndex((item) => item.dataset.k === step);
    items.forEach((item, i) => {
      const passed = at < 0 || i < at;
      item.classList.toggle('ok', passed);
      item.classList.toggle('now', i === at);
      if (i === at) item.setAttribute('aria-current', 'step');
      else item.removeAttribute('aria-current');
      const state = item.querySelector('.sr');
      const said = passed ? spoken('done') : '';
      if (state.textContent !== said) state.textContent = said;
    });
  }

  // ---- Confetti ----

  function confetti() {
    const canvas = $('conf');
    const W = window.innerWidth;
    const H = window.innerHeight;
    canvas.width = W;
    canvas.height = H;
    const g = canvas.getContext('2d');
    const r = Math.random;
    const pieces = Array.from({ length: 90 }, () => ({
      x: W * (0.55 + 0.3 * r()),
      y: 0.35 * H,
      vx: 9 * (r() - 0.5),
      vy: -9 * r() - 3,
      s: 3 + 6 * r(),
      colour: CONFETTI_COLOURS[Math.floor(4 * r())],
      angle: 6 * r(),
      spin: 0.1 + 0.3 * r(),
    }));
    let t = 0;
    const frame = () => {
      g.clearRect(0, 0, W, H);
      g.globalAlpha = Math.max(0, 1 - t / CONFETTI_FRAMES);
      for (const p of pieces) {
        p.vy += 0.28;
        p.x += p.vx;
        p.y += p.vy;
        p.angle += p.spin;
        g.save();
        g.translate(p.x, p.y);
        g.rotate(p.angle);
        g.fillStyle = p.colour;
        g.fillRect(-p.s / 2, -p.s / 4, p.s, p.s / 2);
        g.restore();
      }
      t += 1;
      if (t < CONFETTI_FRAMES) burst = requestAnimationFrame(frame);
      else g.clearRect(0, 0, W, H);
    };
    // A new burst replaces one still in flight rather than fighting over the canvas.
    cancelAnimationFrame(burst);
    burst = requestAnimationFrame(frame);
  }

  // ---- Start-up ----

  function onInfo(doc) {
    I = isObject(doc) ? doc : {};
    opts = isObject(I.defaults) ? { ...I.defaults } : {};
    // What an earlier installation stored counts, whether its copy is still there or
    // was removed with the choices kept.
    if (isObject(I.stored)) Object.assign(opts, I.stored);
    if (mode === 'install' && typeof I.mode === 'string' && I.mode !== '') mode = I.mode;
    if (I.installed === true && mode === 'install') mode = 'already';
    first = mode;
    const chosen = initialLang();
    fillSelector(chosen);
    setLang(chosen);
  }

  function onInfoFailed() {
    S = strings('en');
    I = { error: 'e_dir|' };
    mode = 'error';
    render();
  }

  api('info').then(onInfo, onInfoFailed);
  heartbeat = setInterval(() => {
    if (mode === 'run') return;
    api('status').catch(() => {
      if (ending) wizardGone();
    });
  }, HEARTBEAT_MS);
  document.addEventListener('contextmenu', (event) => event.preventDefault());
})();
