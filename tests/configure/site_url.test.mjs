// The site address a build seals in (MIRVANE_SITE_URL) as the configure takes it: one
// the program would refuse fails the configure, with the reason, before anything is
// built, so that no download that knows no site reaches a user; one at the edge of
// what it takes goes through into the bundle.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const SOURCE = fileURLToPath(new URL('../..', import.meta.url));
const REFUSAL = 'MIRVANE_SITE_URL is no site address the program takes';

async function configure(t, address, more = []) {
  const build = await fs.mkdtemp(path.join(os.tmpdir(), 'mirvane-site-url-'));
  t.after(() => fs.rm(build, { recursive: true, force: true }));
  const args = ['-S', SOURCE, '-B', build, `-DMIRVANE_SITE_URL=${address}`, ...more];
  const outcome = await run('cmake', args).then(() => ({ code: 0, stderr: '' }), (error) => error);
  return { build, code: outcome.code, stderr: outcome.stderr };
}

test('an address the program would refuse fails the configure with the reason', { timeout: 120_000 }, async (t) => {
  const cases = {
    'another scheme': 'ftp://mirvane.example',
    'no scheme': 'mirvane.example',
    'a script': 'javascript:alert(1)',
    'no host': 'https://',
    'user information': 'https://user@mirvane.example',
    'a port past 65535': 'https://mirvane.example:65536',
    'a space': 'https://mirvane.example/a b',
    'a control character': 'https://mirvane.example/a\tb',
    'a line feed after it': 'https://mirvane.example\n',
    'an escape': 'https://mirvane.example/%0A',
    'non-ASCII text': 'https://mirvane.example/y\u00f6l',
    'longer than 2,048 bytes': `https://mirvane.example/${'x'.repeat(2025)}`,
    // A word CMake reads as false would otherwise seal nothing, silently.
    'OFF': 'OFF',
  };
  for (const [name, address] of Object.entries(cases)) {
    await t.test(name, async (t) => {
      const { code, stderr } = await configure(t, address);
      assert.notEqual(code, 0);
      assert.ok(stderr.includes(REFUSAL), stderr);
      assert.ok(stderr.includes('http:// or https://'), 'the message says what is taken');
    });
  }
});

test('an address at the edge of what the program takes is sealed into the bundle', { timeout: 300_000 }, async (t) => {
  const head = 'https://mirvane.example:65535/a;b]c?q=1#';
  const address = head + 'x'.repeat(2048 - head.length);
  const { build, code, stderr } = await configure(t, address, ['-DMIRVANE_TESTS=OFF']);
  assert.equal(code, 0, stderr);
  assert.equal(await fs.readFile(path.join(build, 'Mirvane.app/Contents/Resources/site.url'), 'utf8'), `${address}\n`);
});
