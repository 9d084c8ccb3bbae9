// ESLint for the page's scripts and their tests: the recommended rules, each file in the
// environment it runs in. Run from the project's root by tests/web/lint.sh.
import js from '@eslint/js';
import globals from 'globals';

export default [
    { ignores: ['**/node_modules/**', 'build/**', 'build-web/**'] },
    js.configs.recommended,
    {
        files: ['web/**/*.js'],
        languageOptions: { sourceType: 'module', globals: { ...globals.browser } },
    },
    {
        files: ['web/worker.js'],
        languageOptions: {
            sourceType: 'script',
            globals: { ...globals.worker, createLotteryEngine: 'readonly' },
        },
    },
    {
        files: ['web/service_worker.js'],
        languageOptions: { sourceType: 'script', globals: { ...globals.serviceworker } },
    },
    {
        files: ['tests/web/**/*.js'],
        // Functions handed to page.evaluate run in the browser.
        languageOptions: {
            sourceType: 'commonjs',
            globals: { ...globals.node, ...globals.browser },
        },
    },
    {
        files: ['tests/web/**/*.mjs'],
        languageOptions: { sourceType: 'module', globals: { ...globals.node } },
    },
    {
        rules: {
            'no-unused-vars': ['error', { args: 'after-used', argsIgnorePattern: '^_' }],
            eqeqeq: 'error',
            'prefer-const': 'error',
            'no-var': 'error',
        },
    },
];
