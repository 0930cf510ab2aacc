// The real agent on 127.0.0.1:47219 against clients that hold connections, send
// what no browser sends, or vanish, and against requests that try to open a window or
// end the agent from elsewhere: "/game" keeps answering, memory stays bounded,
// nothing but the program's own instances moves the agent, and a foreign Host or
// Origin reads nothing.
import assert from 'node:assert/strict';
import net from 'node:net';
import path from 'node:path';
import { test } from 'node:test';

import { AGENT_PORT, SITE, Sandbox, agentAnswers, request, sleep, waitFor } from '../support/harness.mjs';
import { residentKiB } from '../support/process_probe.mjs';
import { exchange, openConnections, statuses } from '../support/raw_http.mjs';

// The agent's own client gives up after 2 s; a page polling "/game" must fare as well.
const GAME_DEADLINE_MS = 2_000;
// The agent drops a connection whose request is not complete after 5 s.
const READ_TIMEOUT_MS = 5_000;

async function startAgent(t) {
  const box = await Sandbox.forTest(t);
  await box.installBrowser();
  const { exe } = await box.layBundle({ at: path.join(box.applications, 'Mirvane.app'), site: `${SITE}\n` });
  const agent = await box.start(exe);
  await waitFor(agentAnswers, { what: 'the agent to answer /game' });
  await box.waitForWindows(1);
  return { box, agent };
}

// Polls "/game" one request after another for `ms` and gives the slowest answer's time.
async function pollGame(ms) {
  let slowest = 0;
  for (const end = Date.now() + ms; Date.now() < end;) {
    const started = Date.now();
    const answer = await request({ path: '/game', timeout: GAME_DEADLINE_MS });
    assert.equal(answer.status, 200);
    slowest = Math.max(slowest, Date.now() - started);
    await sleep(100);
  }
  return slowest;
}

// Sends a request header one byte at a time, never finishing it.
function slowHeaderClient() {
  const socket = net.connect({ host: '127.0.0.1', port: AGENT_PORT });
  const header = Buffer.from('GET /game HTTP/1.1\r\nHost: 127.0.0.1:47219\r\nX-Slow: ' + 'z'.repeat(1_000));
  let sent = 0;
  const timer = setInterval(() => {
    if (sent < header.length && !socket.destroyed) socket.write(header.subarray(sent, ++sent));
  }, 200);
  const closed = new Promise((resolve) => socket.on('close', resolve));
  socket.on('error', () => {});
  return { closed, stop() { clearInterval(timer); socket.destroy(); } };
}

test('2,000 idle connections and slow-header clients neither stop /game nor hold memory',
  { timeout: 120_000 }, async (t) => {
    const { box, agent } = await startAgent(t);
    const before = await residentKiB(agent.pid);

    const idle = await openConnections(AGENT_PORT, 2_000);
    const idleClosed = Promise.all(idle.map((socket) => new Promise((resolve) => socket.on('close', resolve))));
    const slow = Array.from({ length: 50 }, slowHeaderClient);
    t.after(() => { for (const socket of idle) socket.destroy(); for (const client of slow) client.stop(); });

    const slowest = await pollGame(READ_TIMEOUT_MS - 1_000);
    const held = await residentKiB(agent.pid);
    t.diagnostic(`slowest /game ${slowest} ms; resident ${before} KiB before, ${held} KiB with 2,050 connections`);

    // The agent, not the client, ends connections that carry no complete request.
    const dropped = Promise.all([idleClosed, ...slow.map((client) => client.closed)]);
    await waitFor(() => Promise.race([dropped.then(() => true), sleep(100).then(() => false)]),
      { timeout: READ_TIMEOUT_MS + 5_000, what: 'the agent to drop the idle and slow connections' });
    await sleep(500);
    const after = await residentKiB(agent.pid);
    t.diagnostic(`resident ${after} KiB once they were dropped`);

    assert.ok(held - before < 64 * 1024, `2,050 connections cost ${held - before} KiB`);
    assert.ok(after - before < 32 * 1024, `${after - before} KiB stayed after the connections ended`);
    assert.ok(agent.running);
    assert.equal(box.windowCalls().length, 1);
    await pollGame(500);
  });

test('malformed, oversized, pipelined and half-closed requests are answered or dropped, and the agent goes on',
  { timeout: 60_000 }, async (t) => {
    const { box, agent } = await startAgent(t);
    const game = 'GET /game HTTP/1.1\r\nHost: 127.0.0.1:47219\r\n\r\n';
    const cases = [
      { name: 'request line with an extra word', bytes: 'GET /game HTTP/1.1 extra\r\n\r\n', want: [400] },
      { name: 'no version', bytes: 'GET /game\r\n\r\n', want: [400] },
      { name: 'binary junk', bytes: Buffer.from([0, 1, 2, 0xff, 0xfe, 13, 10, 13, 10]), want: [400] },
      { name: 'space in the method', bytes: 'G T /game HTTP/1.1\r\n\r\n', want: [400] },
      { name: 'bare line feeds only', bytes: '\n\n\n\n', want: [400] },
      { name: '64 KiB header line', bytes: `GET /game HTTP/1.1\r\nX-Big: ${'a'.repeat(64 * 1024)}\r\n\r\n`, want: [431] },
      { name: '2,000 header lines',
        bytes: `GET /game HTTP/1.1\r\n${'X-Many: 0123456789012345678901234567890123456789\r\n'.repeat(2_000)}\r\n`,
        want: [431] },
      { name: 'negative length', bytes: 'POST /game HTTP/1.1\r\nContent-Length: -1\r\n\r\n', want: [400] },
      { name: 'two lengths', bytes: 'POST /game HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab', want: [400] },
      { name: 'bad chunk size', bytes: 'POST /game HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n', want: [400] },
      { name: '1 MiB body',
        bytes: `POST /game HTTP/1.1\r\nHost: 127.0.0.1:47219\r\nContent-Length: ${1 << 20}\r\n\r\n${'b'.repeat(1 << 20)}`,
        want: [200] },
      { name: 'pipelined with HEAD and an unknown path',
        bytes: `${game}HEAD /game HTTP/1.1\r\nHost: 127.0.0.1:47219\r\n\r\nGET /nowhere HTTP/1.1\r\n\r\n${game}`,
        want: [200, 200, 404, 200] },
      { name: 'pipelined in pieces', bytes: [game.slice(0, 7), game.slice(7) + game.slice(0, 30), game.slice(30)],
        want: [200, 200] },
      { name: 'half-closed after a complete request', bytes: game, want: [200] },
      { name: 'half-closed mid-header', bytes: 'GET /game HTTP/1.1\r\nHost: 127.0', want: [] },
    ];
    for (const { name, bytes, want } of cases) {
      const answer = await exchange(AGENT_PORT, bytes);
      assert.deepEqual(statuses(answer), want, name);
      assert.ok(await agentAnswers(), `the agent answers after: ${name}`);
    }
    assert.ok(agent.running);
    assert.equal(box.windowCalls().length, 1, 'no request opened a window');
  });

// Which of two Host headers names the agent is anyone's guess: such a request is no
// valid one, whatever route it asks for and however well it is made otherwise.
test('a request with two Host headers gets 400 on every route, even when the first names the agent',
  { timeout: 60_000 }, async (t) => {
    const { box, agent } = await startAgent(t);
    const own = `X-Mirvane: 1\r\nOrigin: ${SITE}\r\n`;
    for (const route of ['/game', '/open', '/quit', '/nowhere']) {
      for (const hosts of [['127.0.0.1:47219', 'evil.example'], ['127.0.0.1:47219', '127.0.0.1:47219'],
        ['evil.example', 'localhost:47219']]) {
        const answer = await exchange(AGENT_PORT,
          `GET ${route} HTTP/1.1\r\n${hosts.map((host) => `Host: ${host}\r\n`).join('')}${own}\r\n`);
        assert.deepEqual(statuses(answer), [400], `${route} with Host ${hosts.join(' and ')}`);
      }
    }
    await sleep(1_000);
    assert.ok(agent.running, 'no such request ended the agent');
    assert.equal(box.windowCalls().length, 1, 'no such request opened a window');
    assert.ok(await agentAnswers());
  });

test('clients that vanish mid-response cost nothing', { timeout: 60_000 }, async (t) => {
  const { agent } = await startAgent(t);
  const before = await residentKiB(agent.pid);
  // 100 pipelined requests and a reset as soon as the first answer bytes arrive, or
  // before any: the agent meets both a broken pipe and a reset connection.
  const burst = 'GET /game HTTP/1.1\r\nHost: 127.0.0.1:47219\r\n\r\n'.repeat(100);
  for (let round = 0; round < 10; round++) {
    await Promise.all(Array.from({ length: 50 }, (_, i) => new Promise((resolve) => {
      const socket = net.connect({ host: '127.0.0.1', port: AGENT_PORT }, () => {
        socket.write(burst);
        if (i % 2) socket.resetAndDestroy();
      });
      socket.once('data', () => socket.resetAndDestroy());
      socket.on('error', () => {});
      socket.on('close', resolve);
    })));
  }
  await pollGame(500);
  const after = await residentKiB(agent.pid);
  t.diagnostic(`resident ${before} KiB before, ${after} KiB after 500 vanished clients`);
  assert.ok(after - before < 32 * 1024, `${after - before} KiB stayed after the clients vanished`);
  assert.ok(agent.running);
});

test('requests from anything but an own instance read, open and end nothing',
  { timeout: 60_000 }, async (t) => {
    const { box, agent } = await startAgent(t);
    const own = { 'X-Mirvane': '1' };
    const attempts = [
      { name: 'foreign host', headers: { ...own, Host: 'evil.example:47219' } },
      { name: 'rebound name on the agent port', headers: { ...own, Host: 'localhost.evil.example:47219' } },
      { name: 'loopback host on another port', headers: { ...own, Host: '127.0.0.1:80' } },
      { name: 'loopback host without a port', headers: { ...own, Host: '127.0.0.1' } },
      { name: 'cross-origin form post without the header', method: 'POST',
        headers: { Origin: 'https://evil.example', 'Content-Type': 'text/plain' }, body: 'x' },
      { name: 'cross-origin post with a wrong header value', method: 'POST',
        headers: { Origin: 'https://evil.example', 'X-Mirvane': 'true' }, body: '' },
    ];
    // A foreign Host or Origin reads nothing from "/game" either.
    for (const pathName of ['/game', '/open', '/quit']) {
      for (const { name, method = 'GET', headers, body } of attempts) {
        const answer = await request({ path: pathName, method, headers, body });
        assert.equal(answer.status, 403, `${pathName}: ${name}`);
        assert.equal(answer.body.length, 0, `${pathName}: ${name}`);
      }
      // HTTP/1.0 lets a client leave the Host header out.
      const bare = await exchange(AGENT_PORT, `GET ${pathName} HTTP/1.0\r\nX-Mirvane: 1\r\n\r\n`);
      assert.deepEqual(statuses(bare), [403], `${pathName} without a Host`);
    }
    await sleep(1_000);
    assert.equal(box.windowCalls().length, 1, 'no refused request opened a window');
    assert.ok(agent.running, 'no refused request ended the agent');
    assert.ok(await agentAnswers());
  });
