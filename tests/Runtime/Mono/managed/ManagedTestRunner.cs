using System;
using System.Collections.Generic;
using System.Reflection;
using System.Text;

// Runs the tests of one managed test class for the native test host
// (ManagedTestHost.h): every public static method without parameters, in
// declaration order. A method fails when it throws or when one of its Expect
// checks fails; every check of a method runs, so one report lists every
// failing case.
public static class ManagedTestRunner
{
    // The report: the number of test methods run on the first line, then each
    // failure, "<method>: <what failed>", whose further lines (a stack trace)
    // are indented.
    public static string Run(string className)
    {
        Type type = typeof(ManagedTestRunner).Assembly.GetType(className);
        if (type == null)
            return "0\nno test class named " + className;
        MethodInfo[] methods = type.GetMethods(BindingFlags.Public | BindingFlags.Static | BindingFlags.DeclaredOnly);
        Array.Sort(methods, (a, b) => a.MetadataToken.CompareTo(b.MetadataToken));

        int run = 0;
        List<string> failures = new List<string>();
        foreach (MethodInfo method in methods)
        {
            if (method.GetParameters().Length != 0 || method.ReturnType != typeof(void))
                continue;
            ++run;
            Expect.BeginTest(method.Name);
            try
            {
                method.Invoke(null, null);
            }
            catch (TargetInvocationException e)
            {
                Expect.Fail("threw " + e.InnerException.ToString().Replace("\n", "\n    "));
            }
            failures.AddRange(Expect.EndTest());
        }

        StringBuilder report = new StringBuilder();
        report.Append(run);
        foreach (string failure in failures)
            report.Append('\n').Append(failure);
        return report.ToString();
    }
}
