// What the page writes itself (web/format.js) against the engine's, on the table of values that
// engine_texts prints.
//
// Environment: ENGINE_TEXTS (the built engine_texts program).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import * as format from '../../web/format.js';

const engine = JSON.parse(execFileSync(process.env.ENGINE_TEXTS, { encoding: 'utf8' }));

test('axis steps', () => {
    for (const row of engine.numbers)
        assert.equal(format.roundStep(row.value), row.round_step, `step ${row.value}`);
});

test('text escaped for SVG', () => {
    for (const { text, escaped } of engine.escaped)
        assert.equal(format.escapeXml(text), escaped, text);
});
