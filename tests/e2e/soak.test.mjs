// One minute of the soak's mix (tests/support/usage_mix.mjs) against the real agent:
// afterwards it must hold no more descriptors than before, have no child left,
// running or unreaped, and hold no more memory than the bound below allows.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Sandbox, sanitizerOptions } from '../support/harness.mjs';
import { runMix, settledFigures, startMixAgent } from '../support/usage_mix.mjs';

const SECONDS = 60;
// While a burst holds its 200 connections at once the agent's heap grows, and the
// allocator keeps that memory for the next burst: up to about 8 KiB a connection (its
// coroutine frame, a read buffer holding 20 pipelined requests, the answer) is 1.6 MiB,
// of which 1.1 to 1.3 MiB were seen. 2 MiB leaves room for pages of code first run in
// the mix; a leak of 200 bytes per request over the minute's ~11,000 would exceed it.
const MEMORY_GROWTH_BOUND_KIB = 2 * 1024;
// AddressSanitizer holds freed memory in quarantine to catch its use after free, so a
// sanitized agent's memory tells nothing of leaks: the bound applies to the plain build.
const memoryTold = !('ASAN_OPTIONS' in sanitizerOptions());
const MAX_THREADS = 5;

test('a minute of the soak mix leaves no descriptor, child or memory behind', { timeout: 240_000 }, async (t) => {
  const box = await Sandbox.forTest(t);
  const { agent, exe, window } = await startMixAgent(box, SECONDS);
  const before = await settledFigures(agent.pid);

  const { samples, counts, failures } = await runMix({
    box, exe, agent, window, seconds: SECONDS, burstEvery: 20, gameEvery: 12,
  });
  const after = await settledFigures(agent.pid, { fds: before.fds });
  t.diagnostic(`mix: ${JSON.stringify(counts)}`);
  t.diagnostic(`before: ${JSON.stringify(before)}; after: ${JSON.stringify(after)}`);

  assert.deepEqual(failures, []);
  assert.ok(agent.running, 'the agent runs on');
  assert.ok(counts.presenceChanges > 0, 'the page saw the presence change');
  assert.ok(after.fds <= before.fds, `${after.fds - before.fds} descriptors left over`);
  assert.equal(after.children, 0, 'children left running');
  assert.equal(after.zombies, 0, 'children left unreaped');
  if (memoryTold) {
    assert.ok(after.rssKiB - before.rssKiB <= MEMORY_GROWTH_BOUND_KIB,
      `resident memory grew by ${after.rssKiB - before.rssKiB} KiB`);
  }
  assert.ok(Math.max(...samples.map((s) => s.threads)) <= MAX_THREADS, 'more threads than five');
});
