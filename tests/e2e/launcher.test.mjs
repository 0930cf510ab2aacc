// The launch flow of the real binary: where the site address comes from, the app
// window's command line, the browser choice and invite deep links. Every launch here
// lies outside a bundle or passes --no-install, so the setup wizard stays out of it.
import assert from 'node:assert/strict';
import fsp from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { SITE, Sandbox, appAddress, sleep, waitFor, windowAddress, windowCall } from '../support/harness.mjs';

const MISSING_SITE =
  'Mirvane: site adresi bulunamadı. Lütfen uygulamayı sitenin İndir sayfasından yeniden indir.\n';

// Starts the launch and gives its first app window request.
async function firstWindow(box, exe, args = []) {
  await box.start(exe, args);
  const [call] = await box.waitForWindows(1);
  return call;
}

test('without a site address it prints only the message, writes nothing and opens nothing',
  { timeout: 30_000 }, async (t) => {
    const box = await Sandbox.forTest(t);
    await box.installBrowser();
    const { exe } = await box.layBundle();
    const run = await box.start(exe);

    const { code } = await run.exit(10_000);

    assert.equal(code, 0);
    assert.deepEqual(run.stderr, Buffer.from(MISSING_SITE, 'utf8'));
    assert.equal(run.stdout.length, 0);
    assert.equal(await box.readFile(path.join(box.dataDir, 'site.url')), undefined);
    assert.deepEqual(box.calls(), []);
  });

test('the missing-site stop ends with status 0 also when nobody reads standard error',
  { timeout: 30_000 }, async (t) => {
    const box = await Sandbox.forTest(t);
    const { exe } = await box.layBundle();
    // The reader of the pipe is gone before the message is written; the shell
    // reports the program's exit status on its own standard output.
    const script = 'exec 3>&1; { sleep 0.3; "$0" 2>&1 >/dev/null; echo "$?" >&3; } | true';
    const run = await box.start('/bin/bash', ['-c', script, exe]);

    await run.exit(10_000);

    assert.equal(run.stdout.toString(), '0\n');
  });

test('the first site file that yields an address wins and is copied bare into the data directory',
  { timeout: 120_000 }, async (t) => {
    const cases = [
      {
        name: 'beside the executable, over a stale data directory copy',
        beside: 'MIRVANE_SITE_URL=https://beside.example/app/\n',
        data: 'https://stale.example\n',
        site: 'https://beside.example',
      },
      {
        name: 'a file beside the executable without an acceptable address is passed over',
        beside: 'ftp://beside.example\n',
        data: 'https://data.example\n',
        site: 'https://data.example',
      },
      {
        name: 'the data directory copy in key form with white space around it',
        data: '\n  notes MIRVANE_SITE_URL=https://data.example/x/app/  \n\n',
        site: 'https://data.example/x',
      },
      {
        name: "the bundle's Resources file, over a stale data directory copy",
        resources: 'https://bundle.example:8443/\n',
        data: 'https://stale.example\n',
        site: 'https://bundle.example:8443',
      },
    ];
    for (const c of cases) {
      await t.test(c.name, async (t) => {
        const box = await Sandbox.forTest(t);
        await box.installBrowser();
        const dataFile = path.join(box.dataDir, 'site.url');
        await box.writeFile(dataFile, c.data);
        const exe = c.resources === undefined
          ? await box.placeExecutable(path.join(box.root, 'tools'), { site: c.beside })
          : (await box.layBundle({ site: c.resources })).exe;

        const call = await firstWindow(box, exe, ['--no-install']);

        assert.equal(windowAddress(call), appAddress(c.site));
        assert.equal(await box.readFile(dataFile), `${c.site}\n`);
      });
    }
  });

test('started through a symbolic link it reads the site file beside the link target',
  { timeout: 30_000 }, async (t) => {
    const box = await Sandbox.forTest(t);
    await box.installBrowser();
    const target = await box.placeExecutable(path.join(box.root, 'real'), { site: 'https://target.example\n' });
    const linkDir = path.join(box.root, 'linked');
    await box.writeFile(path.join(linkDir, 'site.url'), 'https://link.example\n');
    const link = path.join(linkDir, 'mirvane');
    await fsp.symlink(target, link);

    const call = await firstWindow(box, link);

    assert.equal(windowAddress(call), appAddress('https://target.example'));
  });

test('the app window command line carries the address and profile path as single arguments',
  { timeout: 30_000 }, async (t) => {
    const box = await Sandbox.forTest(t, { homeName: 'home with space' });
    const chrome = await box.installBrowser('Google Chrome');
    const { exe } = await box.layBundle({ site: 'https://mirvane.example/our%20site/\n' });

    const call = await firstWindow(box, exe, ['--no-install']);

    assert.deepEqual(call, windowCall(chrome, 'https://mirvane.example/our site/app/?desktop=mac', box.profileDir));
  });

test('without a browser bundle the address goes to the default handler alone',
  { timeout: 30_000 }, async (t) => {
    const box = await Sandbox.forTest(t);
    const exe = await box.placeExecutable(path.join(box.root, 'tools'), { site: `${SITE}\n` });

    await box.start(exe);
    await waitFor(() => box.calls().length > 0, { what: 'a call of open' });
    await sleep(500);

    assert.deepEqual(box.calls(), [['open', appAddress(SITE)]]);
  });

test('the browser is chosen by preference among the bundles of the home Applications folder',
  { timeout: 120_000 }, async (t) => {
    const cases = [
      { name: 'Google Chrome over Microsoft Edge', bundles: ['Microsoft Edge', 'Google Chrome'], chosen: 'Google Chrome' },
      { name: 'Arc over Opera', bundles: ['Opera', 'Arc'], chosen: 'Arc' },
      {
        name: 'a plain file named like a bundle is passed over',
        bundles: ['Microsoft Edge'], plainFile: 'Google Chrome.app', chosen: 'Microsoft Edge',
      },
      {
        name: 'a symbolic link to a bundle folder counts',
        bundles: ['Microsoft Edge'], linked: 'Google Chrome', chosen: 'Google Chrome',
      },
    ];
    for (const c of cases) {
      await t.test(c.name, async (t) => {
        const box = await Sandbox.forTest(t);
        for (const name of c.bundles) await box.installBrowser(name);
        if (c.plainFile) await box.writeFile(path.join(box.applications, c.plainFile), 'not a bundle\n');
        if (c.linked) {
          const elsewhere = await box.installBrowser(c.linked, { into: path.join(box.root, 'elsewhere') });
          await fsp.symlink(elsewhere, path.join(box.applications, `${c.linked}.app`));
        }
        const exe = await box.placeExecutable(path.join(box.root, 'tools'), { site: `${SITE}\n` });

        const call = await firstWindow(box, exe);

        assert.equal(call[2], path.join(box.applications, `${c.chosen}.app`));
      });
    }
  });

test('invite deep links choose the invite page; the last one wins', { timeout: 120_000 }, async (t) => {
  const cases = [
    { args: ['mirvane://invite/Abc_12-3'], address: `${SITE}/i/Abc_12-3` },
    { args: ['mirvane://i/first', 'mirvane://invite/second/more?x=1#y', '--other'], address: `${SITE}/i/second` },
    { args: [`mirvane://invite/${'a'.repeat(70)}`], address: `${SITE}/i/${'a'.repeat(64)}` },
    {
      args: ['mirvane://Invite/x', 'MIRVANE://invite/x', 'mirvane://join/x', 'mirvane://invite/', 'xmirvane://invite/x'],
      address: appAddress(SITE),
    },
  ];
  for (const c of cases) {
    await t.test(c.args.join(' '), async (t) => {
      const box = await Sandbox.forTest(t);
      await box.installBrowser();
      const exe = await box.placeExecutable(path.join(box.root, 'tools'), { site: `${SITE}\n` });

      const call = await firstWindow(box, exe, c.args);

      assert.equal(windowAddress(call), c.address);
    });
  }
});
