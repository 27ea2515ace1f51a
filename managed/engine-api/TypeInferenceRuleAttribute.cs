using System;

namespace VeltoEngineInternal
{
    // Tells the script language's compiler how to infer a method's result type.
    public sealed class TypeInferenceRuleAttribute : Attribute
    {
        private readonly string m_Rule;

        public TypeInferenceRuleAttribute(TypeInferenceRules rule) : this(rule.ToString())
        {
        }

        public TypeInferenceRuleAttribute(string rule)
        {
            m_Rule = rule;
        }

        public override string ToString()
        {
            return m_Rule;
        }
    }
}
