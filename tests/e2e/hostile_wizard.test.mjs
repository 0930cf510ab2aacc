// The real wizard's API against callers without its token and against bodies far
// over the 4096 bytes it reads: nothing is installed, the job stays new, and the
// wizard goes on answering its page.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';

import { SITE, Sandbox, request, sleep, windowAddress } from '../support/harness.mjs';
import { exchange, statuses } from '../support/raw_http.mjs';

const WIZARD_ADDRESS = /^http:\/\/127\.0\.0\.1:(\d+)\/\?t=([0-9a-f]{32})&mode=install$/;
const NEW_JOB = '{"step":"","pct":0,"done":false,"error":""}';
const INSTALL = JSON.stringify({ action: 'install', opts: { launch: true, autostart: true } });

async function startWizard(t) {
  const box = await Sandbox.forTest(t);
  await box.installBrowser();
  await box.layBundle({ site: `${SITE}\n` });
  const wizard = await box.start(path.join(box.downloads, 'Mirvane.app', 'Contents', 'MacOS', 'Mirvane'));
  const [call] = await box.waitForWindows(1);
  const [, port, token] = WIZARD_ADDRESS.exec(windowAddress(call)) ?? [];
  return { box, wizard, port: Number(port), token };
}

// Nothing of an installation happened: no copy, no job progress, the wizard alive.
async function assertUntouched(box, wizard, port, token) {
  await sleep(1_000);
  assert.deepEqual(box.calls('ditto'), []);
  assert.equal(await box.readFile(path.join(box.applications, 'Mirvane.app', 'Contents', 'Info.plist')), undefined);
  const status = await request({ port, path: `/api/status?t=${token}` });
  assert.deepEqual([status.status, status.body.toString()], [200, NEW_JOB]);
  assert.ok(wizard.running);
}

test('API calls with a wrong, partial, upper-case or misplaced token change nothing', { timeout: 60_000 }, async (t) => {
  const { box, wizard, port, token } = await startWizard(t);
  const other = token.replace(/./g, (c) => (c === '0' ? '1' : '0'));
  const queries = {
    'no token': '',
    'empty token': 't=',
    'wrong token': `t=${other}`,
    'first 31 digits': `t=${token.slice(0, 31)}`,
    'one digit more': `t=${token}0`,
    'upper case': `t=${token.toUpperCase()}`,
    'under another name': `token=${token}`,
    'upper-case name': `T=${token}`,
    'a wrong first value': `t=${other}&t=${token}`,
    'with a space': `t=%20${token}`,
  };
  for (const [name, query] of Object.entries(queries)) {
    const install = await request({ port, method: 'POST', path: `/api/do?${query}`, body: INSTALL });
    assert.equal(install.status, 403, `/api/do: ${name}`);
    for (const route of ['/api/info', '/api/status']) {
      assert.equal((await request({ port, path: `${route}?${query}` })).status, 403, `${route}: ${name}`);
    }
  }
  await assertUntouched(box, wizard, port, token);
});

test('a request with two Host headers gets 400 on every route, with the right token too', { timeout: 60_000 },
  async (t) => {
    const { box, wizard, port, token } = await startWizard(t);
    const requests = [
      ['POST', `/api/do?t=${token}`, INSTALL],
      ['GET', `/api/info?t=${token}`, ''],
      ['GET', `/api/status?t=${token}`, ''],
      ['GET', `/?t=${token}`, ''],
      ['GET', '/app.js', ''],
      ['GET', '/nowhere', ''],
    ];
    for (const [method, target, body] of requests) {
      const answer = await exchange(port, `${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`
        + `Host: evil.example\r\nContent-Length: ${body.length}\r\n\r\n${body}`);
      assert.deepEqual(statuses(answer), [400], `${method} ${target}`);
    }
    await assertUntouched(box, wizard, port, token);
  });

test('bodies far over 4096 bytes to /api/do are read through and start nothing', { timeout: 60_000 }, async (t) => {
  const { box, wizard, port, token } = await startWizard(t);
  const mib = 1 << 20;
  const padded = (head) => head + ' '.repeat(mib - head.length);
  const cases = [
    { name: 'an install object still open at 4096 bytes', query: `t=${token}`, body: padded('{"action":"install"') },
    { name: 'options that run past 4096 bytes',
      query: `t=${token}`, body: `{"action":"install","opts":{${'"launch":true,'.repeat(mib / 14)}` },
    { name: 'no token', query: '', body: padded(INSTALL) },
  ];
  for (const { name, query, body } of cases) {
    const head = `POST /api/do?${query} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nContent-Length: ${body.length}\r\n\r\n`;
    const answer = await exchange(port, [head, body]);
    assert.deepEqual(statuses(answer), [query ? 200 : 403], name);
  }
  // A chunked body of 1 MiB that never ends its JSON, on a connection that stays usable.
  const chunk = 'a'.repeat(64 * 1024);
  const chunked = `POST /api/do?t=${token} HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n`
    + `1\r\n[\r\n${`${chunk.length.toString(16)}\r\n${chunk}\r\n`.repeat(16)}0\r\n\r\n`
    + `GET /api/status?t=${token} HTTP/1.1\r\n\r\n`;
  assert.deepEqual(statuses(await exchange(port, chunked)), [200, 200]);
  await assertUntouched(box, wizard, port, token);
});
