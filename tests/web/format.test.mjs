// The page's own formatting (web/format.js) against the engine's, on the table of values that
// engine_texts prints: where the page formats a number itself, it writes what lotteryStudy writes.
//
// Environment: ENGINE_TEXTS (the built engine_texts program).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import * as format from '../../web/format.js';

const engine = JSON.parse(execFileSync(process.env.ENGINE_TEXTS, { encoding: 'utf8' }));

test('numbers as printf writes them: %g, %f, %e', () => {
    for (const row of engine.numbers) {
        for (const digits of [3, 4, 6])
            assert.equal(
                format.formatG(row.value, digits),
                row[`g${digits}`],
                `%.${digits}g of ${row.value}`,
            );
        for (const digits of [0, 1, 2, 4, 6])
            assert.equal(
                format.fixed(row.value, digits),
                row[`f${digits}`],
                `%.${digits}f of ${row.value}`,
            );
        assert.equal(format.formatE(row.value, 2), row.e2, `%.2e of ${row.value}`);
    }
});

test('probabilities with their "1 in X", error bounds and axis steps', () => {
    for (const row of engine.numbers) {
        assert.equal(
            format.probabilityText(row.value),
            row.probability,
            `probability ${row.value}`,
        );
        assert.equal(
            row.value > 0 ? `1 in ${format.oneInNumber(row.value)}` : '0',
            row.one_in,
            `1 in X of ${row.value}`,
        );
        assert.equal(format.boundText(row.value), row.bound, `bound ${row.value}`);
        assert.equal(format.roundStep(row.value), row.round_step, `step ${row.value}`);
    }
});

test('text escaped for SVG', () => {
    for (const { text, escaped } of engine.escaped)
        assert.equal(format.escapeXml(text), escaped, text);
});

test('what is not a number reads as such, and never throws', () => {
    for (const value of [null, undefined, NaN, Infinity])
        for (const write of [
            format.formatG,
            format.fixed,
            format.formatE,
            format.boundText,
            format.probabilityText,
        ])
            assert.equal(typeof write(value, 2), 'string');
});
